// A bare window of TivaroBoxes' client size and place with one label: what
// any Qt Widgets program pays to show its first frame.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("TivaroFloor"));
    window.resize(243, 420);
    window.move(277, 82);
    QLabel label(QStringLiteral("TivaroFloor"), &window);
    label.move(16, 16);
    window.show();
    return app.exec();
}
