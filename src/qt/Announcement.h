#pragma once
// Words a screen reader says at once, whatever has the focus. Qt 6.8 has an
// announcement event for this (AT-SPI's Announcement, which Orca 45 and later
// speak). Before it, the window has a status bar for screen readers only,
// whose notification shows with the words: Orca 43 speaks a status bar's
// notification as it shows, without a role name.
#include <QAccessibleWidget>
#include <QString>

namespace tivaro {

// Only while an assistive technology listens.
void Announce(QWidget* window, const QString& words);

// The window's description, said once as the window first becomes active,
// after what the screen reader says of the window and its focus. Orca 48
// reads a newly opened window's title alone (Orca 43 reads its description
// after it), but hears announcements: only where Qt has them.
void AnnounceNewWindowDescription(QWidget* window);

// The window's interface, for the accessibility factory: the status bar after
// its widgets where it has one. Null where Qt announces by itself.
QAccessibleInterface* AnnouncingWindowInterface(QWidget* window);

} // namespace tivaro
