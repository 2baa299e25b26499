// A bare window of TivaroBoxes' client size and place with one label: what
// any Qt Widgets program pays to show its first frame. Built twice: with
// TIVARO_FLOOR_CJK the label holds TivaroBoxes' instructions in its font, so
// the floor also pays for loading the CJK font as TivaroBoxes does.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(243, 420);
    window.move(277, 82);
#ifdef TIVARO_FLOOR_CJK
    window.setWindowTitle(QStringLiteral("TivaroFloorCjk"));
    QLabel label(QStringLiteral("游戏说明：消除所有的方块\n才算挑战成功，快快努力吧\n。"), &window);
    QFont font;
    // As ShellFontFamilies() in src/qt/MainFrm.cpp.
    font.setFamilies({"MS Sans Serif", "Microsoft Sans Serif", "DejaVu Sans", "WenQuanYi Micro Hei"});
    font.setPixelSize(16);
    label.setFont(font);
    label.adjustSize();
#else
    window.setWindowTitle(QStringLiteral("TivaroFloor"));
    QLabel label(QStringLiteral("TivaroFloor"), &window);
#endif
    label.move(16, 16);
    window.show();
    return app.exec();
}
