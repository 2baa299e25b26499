#pragma once
// The pictures every program carries: logo banner, button glyphs and icons.
#include <QIcon>
#include <QPixmap>

namespace tivaro {

QPixmap LogoBitmap();
// A speed-button glyph: normal and disabled looks, taken from a two-glyph
// strip whose bottom-left colour is drawn transparent.
QIcon StartGlyph();
QIcon PadlockGlyph();
QIcon WindowIcon(); // the four blocks

} // namespace tivaro
