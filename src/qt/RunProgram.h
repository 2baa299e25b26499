#pragma once
// A program's start: the application and its title, the main window with its
// creation steps, then the event loop until the window closes.
#include "qt/MainFrm.h"

#include <QApplication>

namespace tivaro {

template <class MainFrm>
int RunProgram(int argc, char* argv[], const WindowDescription& description)
{
    QApplication app(argc, argv);
    const QString title = Text(description.ApplicationTitle);
    QApplication::setApplicationName(title);
    // Lets Wayland desktops match the window to its .desktop entry.
    QGuiApplication::setDesktopFileName("org.tivaro." + title);
    MainFrm window(description);
    window.show();
    return app.exec();
}

} // namespace tivaro
