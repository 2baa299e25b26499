// A bare window of TivaroSnake's client size and place that does on its timer
// what a running snake's tick shows, with no game behind it: every 300 ms it
// repaints the pixels a tick presents and changes its title. A tick presents
// the cells whose colour changed: as a three-cell snake moves along a row
// without eating, four in a row (new head, neck, tail and the cell the tail
// left). Eating adds the food's old and new cells.
#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {

constexpr int Cell = 21;

class Board : public QWidget {
public:
    using QWidget::QWidget;
    int Tick = 0;

    void Step()
    {
        ++Tick;
        const int col = Tick % 12; // the strip walks along row 9
        update(col * Cell, 8 * Cell, 4 * Cell, Cell);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        for (const QRect& r : event->region())
            painter.fillRect(r, Tick % 2 ? Qt::red : Qt::blue);
    }
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("TivaroTickFloor"));
    window.resize(362, 420);
    window.move(277, 82);
    Board board(&window);
    board.setGeometry(16, 72, 336, 336);
    QTimer timer;
    timer.setInterval(300);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        board.Step();
        window.setWindowTitle(QStringLiteral("TivaroTickFloor - [%1]").arg(board.Tick));
    });
    timer.start();
    window.show();
    return app.exec();
}
