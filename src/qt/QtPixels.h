#pragma once
// A QImage's pixels for the canvas.
#include "shell/Canvas.h"

#include <QImage>

namespace tivaro {

// image: Format_RGB32 or ARGB32, not resized while the buffer is in use.
inline PixelBuffer PixelsOf(QImage& image)
{
    return {image.bits(), image.bytesPerLine(), image.width(), image.height()};
}

} // namespace tivaro
