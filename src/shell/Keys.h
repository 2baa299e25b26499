#pragma once
// A key pressed in the window, as the play layer sees it: Windows' virtual-key
// code, whatever the toolkit; the Qt front end translates to them.
#include <cstdint>

namespace tivaro {

namespace vk {
inline constexpr uint32_t Return = 0x0D;
inline constexpr uint32_t Pause = 0x13;
inline constexpr uint32_t Space = 0x20;
inline constexpr uint32_t PageUp = 0x21;
inline constexpr uint32_t PageDown = 0x22;
inline constexpr uint32_t End = 0x23;
inline constexpr uint32_t Home = 0x24;
inline constexpr uint32_t Left = 0x25;
inline constexpr uint32_t Up = 0x26;
inline constexpr uint32_t Right = 0x27;
inline constexpr uint32_t Down = 0x28;
inline constexpr uint32_t H = 0x48;    // the hint
inline constexpr uint32_t N = 0x4E;    // the next group; with Ctrl, a new game
inline constexpr uint32_t P = 0x50;    // the snake's pause
inline constexpr uint32_t S = 0x53;    // the snake's sound
inline constexpr uint32_t Y = 0x59;    // with Ctrl, redo
inline constexpr uint32_t Z = 0x5A;    // with Ctrl, undo; with Ctrl+Shift, redo
inline constexpr uint32_t Apps = 0x5D; // the menu key
inline constexpr uint32_t F2 = 0x71;
inline constexpr uint32_t F10 = 0x79;
} // namespace vk

struct KeyPress {
    uint32_t VirtualKey = 0;
    bool Shift = false;
    bool Ctrl = false;
    bool Alt = false;
    bool Repeat = false; // an auto-repeat of a held key
    bool Keypad = false; // from the numeric keypad (its Enter, say)

    bool Plain() const { return !Shift && !Ctrl && !Alt; }
};

} // namespace tivaro
