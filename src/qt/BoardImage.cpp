#include "BoardImage.h"

#include "qt/Accessible.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tivaro {

BoardImage::BoardImage(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false); // the window shows through until the first drawing
}

QImage& BoardImage::Surface()
{
    const qreal ratio = devicePixelRatioF();
    const QSize pixels(qRound(width() * ratio), qRound(height() * ratio));
    if (Image.size() != pixels || Image.isNull()) {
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

void BoardImage::paintEvent(QPaintEvent*)
{
    if (Image.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), Image);
}

QPoint BoardImage::ToPixel(QPointF position) const
{
    // Positions beyond the widget (a held button keeps the events coming)
    // may be anything: clamp before narrowing.
    auto narrow = [](double v) {
        constexpr double lo = std::numeric_limits<int32_t>::min();
        constexpr double hi = std::numeric_limits<int32_t>::max();
        return static_cast<int>(std::clamp(std::floor(v), lo, hi));
    };
    const qreal ratio = devicePixelRatioF();
    return {narrow(position.x() * ratio), narrow(position.y() * ratio)};
}

void BoardImage::mousePressEvent(QMouseEvent* event)
{
    emit mousePressed(ToPixel(event->position()), event->button());
}

void BoardImage::mouseMoveEvent(QMouseEvent* event)
{
    emit mouseMoved(ToPixel(event->position()));
}

ClickImage::ClickImage(const QPixmap& pixmap, QWidget* parent) : QWidget(parent), Pixmap(pixmap)
{
    setFixedSize(pixmap.deviceIndependentSize().toSize());
}

void ClickImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, Pixmap);
}

void ClickImage::mousePressEvent(QMouseEvent* event)
{
    Pressed = event->button() == Qt::LeftButton;
}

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
