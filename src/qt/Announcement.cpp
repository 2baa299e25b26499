#include "qt/Announcement.h"

#include <QAccessible>
#include <QWidget>
#include <QWindow>
#include <QtGlobal>

namespace tivaro {

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)

void Announce(QWidget* window, const QString& words)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleAnnouncementEvent event(window, words);
    // At once, over what the same key's focus change was saying.
    event.setPoliteness(QAccessible::AnnouncementPoliteness::Assertive);
    QAccessible::updateAccessibility(&event);
}

void AnnounceNewWindowDescription(QWidget* window)
{
    if (!QAccessible::isActive() || window->accessibleDescription().isEmpty())
        return;
    QAccessibleAnnouncementEvent event(window, window->accessibleDescription());
    QAccessible::updateAccessibility(&event);
}

QAccessibleInterface* AnnouncingWindowInterface(QWidget*) { return nullptr; }

#else

namespace {

// A part of the window that only screen readers see: no widget, no place on
// the screen, one child at most.
class Part : public QAccessibleInterface {
public:
    Part(QAccessible::Role role, QAccessibleInterface* parent) : Role(role), Parent(parent) {}

    QAccessibleInterface* Child = nullptr;
    QString Name;

    bool isValid() const override { return true; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return Parent->window(); }
    QAccessibleInterface* parent() const override { return Parent; }
    QAccessibleInterface* child(int index) const override { return index == 0 ? Child : nullptr; }
    int childCount() const override { return Child ? 1 : 0; }
    int indexOfChild(const QAccessibleInterface* child) const override { return child && child == Child ? 0 : -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? Name : QString(); }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return Role; }
    QAccessible::State state() const override { return {}; }

private:
    const QAccessible::Role Role;
    QAccessibleInterface* const Parent; // outlives this: it owns it
};

// The window with a status bar after its widgets, and in the status bar a
// notification that holds the last words said.
class WindowAccessible : public QAccessibleWidget {
public:
    explicit WindowAccessible(QWidget* window) : QAccessibleWidget(window, QAccessible::Client) {}
    ~WindowAccessible() override
    {
        for (QAccessible::Id id : {NoteId, StatusId})
            if (id)
                QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return QAccessibleWidget::childCount() + 1; }
    QAccessibleInterface* child(int index) const override
    {
        return index == QAccessibleWidget::childCount() ? Status() : QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && child == Status() ? QAccessibleWidget::childCount() : QAccessibleWidget::indexOfChild(child);
    }

    void Say(const QString& words)
    {
        Part* note = static_cast<Part*>(Status()->child(0));
        note->Name = words;
        // The new name first, so that no reader keeps the last one cached.
        QAccessibleEvent renamed(note, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&renamed);
        QAccessibleEvent shown(note, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    }

private:
    // Made on first request and registered, so the bridge can name them by
    // id; they die with this interface.
    Part* Status() const
    {
        if (!StatusId) {
            auto* status = new Part(QAccessible::StatusBar, const_cast<WindowAccessible*>(this));
            StatusId = QAccessible::registerAccessibleInterface(status);
            status->Child = new Part(QAccessible::Notification, status);
            NoteId = QAccessible::registerAccessibleInterface(status->Child);
        }
        return static_cast<Part*>(QAccessible::accessibleInterface(StatusId));
    }

    mutable QAccessible::Id StatusId = 0;
    mutable QAccessible::Id NoteId = 0;
};

} // namespace

void Announce(QWidget* window, const QString& words)
{
    if (!QAccessible::isActive())
        return;
    if (auto* frame = dynamic_cast<WindowAccessible*>(QAccessible::queryAccessibleInterface(window)))
        frame->Say(words);
}

void AnnounceNewWindowDescription(QWidget*) {}

QAccessibleInterface* AnnouncingWindowInterface(QWidget* window) { return new WindowAccessible(window); }

#endif

} // namespace tivaro
