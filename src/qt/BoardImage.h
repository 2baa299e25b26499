#pragma once
// The board: a widget that keeps the bitmap the game paints on, shows it,
// and reports mouse presses and moves in the bitmap's own pixels. The
// bitmap's device pixel ratio is the one both the picture and the pointer
// go by; when the window's ratio changes, the game is asked to draw again.
#include "common/Board.h"

#include <QImage>
#include <QScreen>
#include <QWidget>

#include <optional>

class QSinglePointEvent;

namespace tivaro {

class BoardCellNames;

class BoardImage : public QWidget {
    Q_OBJECT
public:
    explicit BoardImage(QWidget* parent = nullptr);

    // The bitmap to paint on, at the widget's current size in device
    // pixels; made white on first use (and when that size changes).
    QImage& Surface();
    // The bitmap as shown, null before the first drawing.
    const QImage& Bitmap() const { return Image; }
    // Shows what was painted on Surface().
    void Present();
    // The same, when only these bitmap pixels can differ from what is shown.
    void Present(const QRegion& changedPixels);

    // For screen readers: the play that names the cells (none: the board
    // has no cells to tell).
    void SetCellNames(const BoardCellNames* names) { Names = names; }
    const BoardCellNames* CellNames() const { return Names; }
    // The keyboard cursor's cell, none while it is hidden. A listening
    // screen reader hears of each change.
    void SetFocusedCell(std::optional<CellPos> cell);
    std::optional<CellPos> FocusedCell() const { return Cursor; }

signals:
    void mousePressed(QPoint pixel, Qt::MouseButton button);
    void mouseMoved(QPoint pixel);
    // The ratio of device pixels to the layout's changed (another screen,
    // or a new scale) since the bitmap was made: draw it again.
    void ratioChanged();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The bitmap's device pixel at a position in this widget's layout.
    QPoint DevicePixel(QPointF position) const;
    // The pointer's place in the window, as exact as the platform gave it.
    QPointF InWindow(const QSinglePointEvent& event) const;
    // The device pixel under the pointer, in the bitmap.
    QPoint ToPixel(const QSinglePointEvent& event) const;
    bool OnBitmap(QPoint pixel) const;
    // What the pointer shows off the bitmap.
    void ShowBeyond();
    void CheckRatio();
#if QT_VERSION < QT_VERSION_CHECK(6, 6, 0)
    void WatchScreen(QScreen* screen);
    QMetaObject::Connection ScreenChanges[2];
#endif
    bool Hooked = false;        // to the window, once shown
    bool HeldFromEdge = false;  // a button pressed on the bitmap's edge, in the window's events
    bool EdgeCursor = false;    // the window shows the board's cursor at that edge
    bool HeldOffBitmap = false; // the buttons held were first pressed just outside the bitmap
    // The last pointer event of the window itself, in its logical pixels.
    QPointF WindowPointer, WindowPointerGlobal;
    bool WindowPointerKnown = false;
    QImage Image;
    bool WhollyNew = true; // the bitmap was (re)made since it was last shown
    const BoardCellNames* Names = nullptr;
    std::optional<CellPos> Cursor;
};

// An image that reports clicks: a press and release on it with the left
// button. A double click's second press is not another click.
class ClickImage : public QWidget {
    Q_OBJECT
public:
    ClickImage(const QPixmap& pixmap, QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QPixmap Pixmap;
    bool Pressed = false;
};

} // namespace tivaro
