#include "qt/Resources.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>

#include <cstdint>
#include <utility>

// Plain pixels: nothing to parse or decode at start-up.
#include "resources/pictures.h"

namespace tivaro {

namespace {

QImage Wrapped(const uint32_t* pixels, int width, int height)
{
    return QImage(reinterpret_cast<const uchar*>(pixels), width, height, QImage::Format_ARGB32);
}

QImage Glyph(const QImage& strip, int index)
{
    const int side = strip.height();
    QImage glyph = strip.copy(index * side, 0, side, side);
    const QRgb transparent = glyph.pixel(0, side - 1);
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<QRgb*>(glyph.scanLine(y));
        for (int x = 0; x < side; ++x)
            if (line[x] == transparent)
                line[x] = qRgba(0, 0, 0, 0);
    }
    return glyph;
}

// The glyph at any size, each pixel taken whole from source pixel
// x * width div size (as the Windows programs enlarge theirs): at twice the
// size every source pixel becomes 2 x 2, and no colour is ever blended.
// QIcon would smooth a 16-pixel glyph drawn at a ratio above 1.
class GlyphEngine final : public QIconEngine {
public:
    GlyphEngine(QImage normal, QImage disabled) : Normal(std::move(normal)), Disabled(std::move(disabled)) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        const QImage& glyph = mode == QIcon::Disabled ? Disabled : Normal;
        QImage scaled(size, QImage::Format_ARGB32);
        for (int y = 0; y < size.height(); ++y) {
            const auto* source = reinterpret_cast<const QRgb*>(
                glyph.constScanLine(int(int64_t{y} * glyph.height() / size.height())));
            auto* line = reinterpret_cast<QRgb*>(scaled.scanLine(y));
            for (int x = 0; x < size.width(); ++x)
                line[x] = source[int64_t{x} * glyph.width() / size.width()];
        }
        return QPixmap::fromImage(scaled);
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device()->devicePixelRatioF();
        QPixmap shown = pixmap(rect.size() * ratio, mode, state);
        shown.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect.topLeft(), shown);
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine* clone() const override { return new GlyphEngine(*this); }

private:
    QImage Normal, Disabled;
};

QIcon TwoGlyphs(const QImage& strip) { return QIcon(new GlyphEngine(Glyph(strip, 0), Glyph(strip, 1))); }

} // namespace

QPixmap LogoBitmap() { return QPixmap::fromImage(Wrapped(logo_pixels, logo_width, logo_height)); }
QIcon StartGlyph() { return TwoGlyphs(Wrapped(start_glyph_pixels, start_glyph_width, start_glyph_height)); }
QIcon PadlockGlyph() { return TwoGlyphs(Wrapped(padlock_glyph_pixels, padlock_glyph_width, padlock_glyph_height)); }
QIcon WindowIcon()
{
    return QIcon(QPixmap::fromImage(Wrapped(blocks_icon_pixels, blocks_icon_width, blocks_icon_height)));
}

} // namespace tivaro
