/*
 * Runs the snake window under Qt; the QApplication must outlive the window, so it is declared
 * first.
 */
#include "programs/Descriptions.h"
#include "snake/SnakeMainFrm.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const tivaro::WindowDescription description = tivaro::SnakeWindow();
    QApplication::setApplicationName(description.ApplicationTitle);
    tivaro::SnakeMainFrm window(description);
    window.show();
    return app.exec();
}
