#include "qt/Resources.h"

#include <QImage>

// Plain pixels: nothing to parse or decode at start-up.
#include "resources/pictures.h"

namespace tivaro {

namespace {

QImage Wrapped(const uint32_t* pixels, int width, int height)
{
    return QImage(reinterpret_cast<const uchar*>(pixels), width, height, QImage::Format_ARGB32);
}

QPixmap Glyph(const QImage& strip, int index)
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
    return QPixmap::fromImage(glyph);
}

QIcon TwoGlyphs(const QImage& strip)
{
    QIcon icon(Glyph(strip, 0));
    icon.addPixmap(Glyph(strip, 1), QIcon::Disabled);
    return icon;
}

} // namespace

QPixmap LogoBitmap() { return QPixmap::fromImage(Wrapped(logo_pixels, logo_width, logo_height)); }
QIcon StartGlyph() { return TwoGlyphs(Wrapped(start_glyph_pixels, start_glyph_width, start_glyph_height)); }
QIcon PadlockGlyph() { return TwoGlyphs(Wrapped(padlock_glyph_pixels, padlock_glyph_width, padlock_glyph_height)); }
QIcon WindowIcon() { return QIcon(QPixmap::fromImage(Wrapped(blocks_icon_pixels, blocks_icon_width, blocks_icon_height))); }

} // namespace tivaro
