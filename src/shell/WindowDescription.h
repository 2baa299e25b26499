#pragma once
// The main window as both front ends build it: where each control lies, at
// 96 dots per inch, and what tells one program's window from the other's.
#include <cstdint>
#include <string_view>

namespace tivaro {

struct PixelPoint {
    int32_t X = 0, Y = 0;
    friend constexpr bool operator==(PixelPoint, PixelPoint) = default;
};
struct PixelSize {
    int32_t Width = 0, Height = 0;
    friend constexpr bool operator==(PixelSize, PixelSize) = default;
};

struct WindowDescription {
    std::string_view Caption;
    std::string_view ApplicationTitle;
    PixelSize ClientSize;
    PixelSize BoardSize;     // MainImage
    PixelPoint MemoPosition; // Memo1
    bool MemoVisible = true;
    bool StartButtonOpensMenu = true; // else it starts a game at once
};

// Shared by both programs.
namespace layout {
inline constexpr PixelPoint WindowPosition{277, 82}; // outer top-left
inline constexpr PixelPoint BoardPosition{16, 72};
inline constexpr PixelPoint LogoPosition{0, 0};
inline constexpr PixelSize LogoSize{145, 55};
inline constexpr PixelPoint KestrovaPosition{192, 16};
inline constexpr PixelPoint StartPosition{168, 16};
inline constexpr PixelSize SpeedButtonSize{23, 22};
inline constexpr PixelSize GlyphSize{16, 16};
inline constexpr PixelSize MemoSize{210, 336};
inline constexpr int32_t FontPixels = 11;     // the window's
inline constexpr int32_t MemoFontPixels = 16; // the instructions'
inline constexpr uint32_t SkyBlue = 0xA6CAF0; // RGB
} // namespace layout

inline constexpr int32_t TooltipHidePauseMs = 30000;

} // namespace tivaro
