#include "BoardImage.h"

#include "qt/Accessible.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tivaro {

namespace {

// The position at which Qt looks for the child that gets a pointer event.
// Qt 6.4 rounds it to whole logical pixels: the last half logical pixel of a
// child goes to what lies beyond. Qt 6.8 takes it as it is, but within a
// child only up to its geometry's right() and bottom(), one short of its
// width and height: the fraction past its last logical column and row goes
// beyond.
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
QPointF HitPosition(const QMouseEvent& event) { return event.position(); }
#else
QPoint HitPosition(const QMouseEvent& event) { return event.position().toPoint(); }
#endif

} // namespace

BoardImage::BoardImage(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false); // the window shows through until the first drawing
}

QImage& BoardImage::Surface()
{
    const qreal ratio = devicePixelRatioF();
    const QSize pixels(qRound(width() * ratio), qRound(height() * ratio));
    if (Image.size() != pixels || Image.isNull() || Image.devicePixelRatio() != ratio) {
        Image = QImage(pixels, QImage::Format_RGB32);
        Image.setDevicePixelRatio(ratio);
        Image.fill(Qt::white);
        WhollyNew = true;
    }
    return Image;
}

void BoardImage::Present()
{
    WhollyNew = false;
    update();
}

void BoardImage::Present(const QRegion& changedPixels)
{
    if (WhollyNew) {
        Present();
        return;
    }
    const qreal ratio = Image.devicePixelRatio();
    QRegion changed;
    for (const QRect& r : changedPixels)
        changed += QRectF(r.x() / ratio, r.y() / ratio, r.width() / ratio, r.height() / ratio).toAlignedRect();
    update(changed);
}

void BoardImage::SetFocusedCell(std::optional<CellPos> cell)
{
    if (cell == Cursor)
        return;
    Cursor = cell;
    if (QAccessible::isActive())
        AnnounceBoardFocus(this);
}

bool BoardImage::event(QEvent* event)
{
    if (event->type() == QEvent::Show && !Hooked) {
        Hooked = true;
        window()->installEventFilter(this);
        if (QWindow* handle = window()->windowHandle())
            handle->installEventFilter(this); // for the pointer's exact place: see InWindow
        if (hasMouseTracking())
            window()->setMouseTracking(true); // for the edges' moves: see eventFilter
#if QT_VERSION < QT_VERSION_CHECK(6, 6, 0)
        // Qt 6.4 tells widgets of no new ratio. Watch the window's screen:
        // the window may move to another, or the screen's scale change.
        if (QWindow* handle = window()->windowHandle()) {
            connect(handle, &QWindow::screenChanged, this, &BoardImage::WatchScreen);
            WatchScreen(handle->screen());
        }
#endif
    }
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    if (event->type() == QEvent::DevicePixelRatioChange)
        CheckRatio();
#endif
    // Wayland tells of a pointer that comes onto the window with no motion
    // after it: the entry is its move onto the board.
    if (event->type() == QEvent::Enter) {
        const QPoint pixel = ToPixel(*static_cast<QEnterEvent*>(event));
        if (OnBitmap(pixel))
            emit mouseMoved(pixel);
        else
            ShowBeyond();
    }
    return QWidget::event(event);
}

bool BoardImage::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == window()->windowHandle()) {
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove ||
            type == QEvent::MouseButtonRelease || type == QEvent::Enter) {
            const auto* pointer = static_cast<QSinglePointEvent*>(event);
            WindowPointer = pointer->position();
            WindowPointerGlobal = pointer->globalPosition();
            WindowPointerKnown = true;
        }
        return false;
    }
    // Qt gives a pointer event to the child the window's childAt finds at
    // its position (see HitPosition). Above a ratio of 1 some of the
    // bitmap's last device columns and rows fall beyond this widget by that
    // test, and their events go to the window: they are the board's, so
    // take them here, and show the board's cursor there.
    if (watched != window() || (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
                                type != QEvent::MouseMove && type != QEvent::MouseButtonRelease))
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (type == QEvent::MouseButtonRelease) {
        HeldFromEdge = HeldFromEdge && mouse->buttons() != Qt::NoButton;
        return false;
    }
    const QPoint pixel = DevicePixel(InWindow(*mouse) - mapTo(window(), QPointF(0, 0)));
    const bool edge = !Image.isNull() && QRect(QPoint(0, 0), Image.size()).contains(pixel) &&
                      !window()->childAt(HitPosition(*mouse));
    if (!edge && !(HeldFromEdge && type == QEvent::MouseMove)) {
        if (EdgeCursor)
            window()->unsetCursor();
        EdgeCursor = false;
        return false;
    }
    if (type == QEvent::MouseMove) {
        emit mouseMoved(pixel);
    } else {
        HeldFromEdge = HeldFromEdge || mouse->buttons() == mouse->button();
        emit mousePressed(pixel, mouse->button());
    }
    window()->setCursor(cursor());
    EdgeCursor = true;
    return true;
}

#if QT_VERSION < QT_VERSION_CHECK(6, 6, 0)
void BoardImage::WatchScreen(QScreen* screen)
{
    for (QMetaObject::Connection& c : ScreenChanges)
        disconnect(c);
    if (screen) {
        // Queued: the screen's other settings may not all be new yet.
        ScreenChanges[0] = connect(screen, &QScreen::geometryChanged, this, &BoardImage::CheckRatio,
                                   Qt::QueuedConnection);
        ScreenChanges[1] = connect(screen, &QScreen::logicalDotsPerInchChanged, this, &BoardImage::CheckRatio,
                                   Qt::QueuedConnection);
    }
    CheckRatio();
}
#endif

void BoardImage::CheckRatio()
{
    if (!Image.isNull() && Image.devicePixelRatio() != devicePixelRatioF())
        emit ratioChanged();
}

void BoardImage::paintEvent(QPaintEvent*)
{
    if (Image.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), Image);
}

QPoint BoardImage::DevicePixel(QPointF position) const
{
    // The pixels of the bitmap on show, at the ratio it was drawn at.
    const qreal ratio = Image.isNull() ? devicePixelRatioF() : Image.devicePixelRatio();
    // Positions beyond the widget (a held button keeps the events coming)
    // may be anything: clamp before narrowing. A device pixel that Qt
    // divided by the ratio may come back a rounding error short of itself.
    auto narrow = [ratio](double v) {
        constexpr double lo = std::numeric_limits<int32_t>::min();
        constexpr double hi = std::numeric_limits<int32_t>::max();
        return static_cast<int>(std::clamp(std::floor(v * ratio + 1e-6), lo, hi));
    };
    return {narrow(position.x()), narrow(position.y())};
}

QPointF BoardImage::InWindow(const QSinglePointEvent& event) const
{
    // The window's own event has the platform's exact place. The widgets'
    // copies of it, under X11 at a fractional scale, are measured from the
    // window's place rounded to whole logical pixels: up to half a logical
    // pixel off. Their global position tells which window event they are.
    if (WindowPointerKnown && event.globalPosition() == WindowPointerGlobal)
        return WindowPointer;
    return event.scenePosition();
}

QPoint BoardImage::ToPixel(const QSinglePointEvent& event) const
{
    // Qt rounds the position it gives a widget to whole logical pixels,
    // which above a ratio of 1 may lie in the next device pixel. The event's
    // position in the window keeps the fraction: take that where the two
    // agree but for the rounding (an event made by hand may carry a window
    // position of its own).
    QPointF position = event.position();
    const QPointF exact = InWindow(event) - mapTo(window(), QPointF(0, 0));
    if (std::abs(exact.x() - position.x()) <= 0.5 && std::abs(exact.y() - position.y()) <= 0.5)
        position = exact;
    return DevicePixel(position);
}

bool BoardImage::OnBitmap(QPoint pixel) const
{
    return !Image.isNull() && QRect(QPoint(0, 0), Image.size()).contains(pixel);
}

void BoardImage::ShowBeyond()
{
    // The window's own arrow. Set, not unset: with no cursor of its own, this
    // widget may show one the window was last given for its edges.
    setCursor(Qt::ArrowCursor);
}

// Above a ratio of 1 Qt gives this widget a pointer that stands on a device
// pixel just left of or above the bitmap (it rounds the place it looks for a
// child at). That pixel is no cell: a press there is the window's, and so is
// the hold that it starts, and the pointer shows what lies beyond. Only a
// button pressed on the bitmap keeps the events the board's past its edges.
void BoardImage::mousePressEvent(QMouseEvent* event)
{
    const QPoint pixel = ToPixel(*event);
    if (event->buttons() == event->button())
        HeldOffBitmap = !OnBitmap(pixel);
    if (HeldOffBitmap) {
        ShowBeyond();
        return;
    }
    emit mousePressed(pixel, event->button());
}

void BoardImage::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pixel = ToPixel(*event);
    if (event->buttons() != Qt::NoButton ? HeldOffBitmap : !OnBitmap(pixel)) {
        ShowBeyond();
        return;
    }
    emit mouseMoved(pixel);
}

void BoardImage::mouseReleaseEvent(QMouseEvent* event)
{
    HeldOffBitmap = HeldOffBitmap && event->buttons() != Qt::NoButton;
}

ClickImage::ClickImage(const QPixmap& pixmap, QWidget* parent) : QWidget(parent), Pixmap(pixmap)
{
    setFixedSize(pixmap.deviceIndependentSize().toSize());
}

bool ClickImage::event(QEvent* event)
{
    const bool done = QWidget::event(event);
    // Qt 6.4's Wayland plugin gives the pointer the cursor of the tooltip's
    // new window, though the pointer stays here: ask for this one again (a
    // window only passes on a cursor that differs from its last).
    if (event->type() == QEvent::ToolTip && QToolTip::isVisible() && testAttribute(Qt::WA_SetCursor) &&
        QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        const QCursor own = cursor();
        unsetCursor();
        setCursor(own);
    }
    return done;
}

void ClickImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, Pixmap);
}

void ClickImage::mousePressEvent(QMouseEvent* event) { Pressed = event->button() == Qt::LeftButton; }

void ClickImage::mouseDoubleClickEvent(QMouseEvent*)
{
    // QWidget's own would take it for a press, and its release for a click.
    Pressed = false;
}

void ClickImage::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = Pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    Pressed = false;
    if (click)
        emit clicked();
}

} // namespace tivaro
