#include "Resources.h"

#include <QBitmap>
#include <QImage>

#include "resources/blocks_icon.xpm"
#include "resources/cog_icon.xpm"
#include "resources/logo.xpm"
#include "resources/padlock_glyph.xpm"
#include "resources/start_glyph.xpm"

namespace tivaro {

namespace {
QPixmap Glyph(const QImage& strip, int index)
{
    const int side = strip.height();
    QImage glyph = strip.copy(index * side, 0, side, side).convertToFormat(QImage::Format_ARGB32);
    const QRgb transparent = glyph.pixel(0, side - 1);
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<QRgb*>(glyph.scanLine(y));
        for (int x = 0; x < side; ++x)
            if (line[x] == transparent)
                line[x] = qRgba(0, 0, 0, 0);
    }
    return QPixmap::fromImage(glyph);
}

QIcon TwoGlyphs(const char* const* xpm)
{
    const QImage strip(xpm);
    QIcon icon(Glyph(strip, 0));
    icon.addPixmap(Glyph(strip, 1), QIcon::Disabled);
    return icon;
}
} // namespace

QPixmap LogoBitmap() { return QPixmap(logo_xpm); }
QIcon StartGlyph() { return TwoGlyphs(start_glyph_xpm); }
QIcon PadlockGlyph() { return TwoGlyphs(padlock_glyph_xpm); }
QIcon WindowIcon() { return QIcon(QPixmap(blocks_icon_xpm)); }
QIcon ProgramIcon() { return QIcon(QPixmap(cog_icon_xpm)); }

} // namespace tivaro
