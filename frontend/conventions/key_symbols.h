// X11 key symbols: the values Fcitx5 hands an input method and the engine's
// wp_key_event takes. A printable ASCII key is its own character code.
#pragma once

#include <cstdint>

namespace quvo_front::keysym {

inline constexpr uint32_t kSpace = 0x20;
inline constexpr uint32_t kPeriod = 0x2e;
inline constexpr uint32_t kSemicolon = 0x3b;
inline constexpr uint32_t kBackSpace = 0xff08;
inline constexpr uint32_t kTab = 0xff09;
inline constexpr uint32_t kReturn = 0xff0d;
inline constexpr uint32_t kEscape = 0xff1b;
inline constexpr uint32_t kHome = 0xff50;
inline constexpr uint32_t kLeft = 0xff51;
inline constexpr uint32_t kUp = 0xff52;
inline constexpr uint32_t kRight = 0xff53;
inline constexpr uint32_t kDown = 0xff54;
inline constexpr uint32_t kPageUp = 0xff55;
inline constexpr uint32_t kPageDown = 0xff56;
inline constexpr uint32_t kEnd = 0xff57;
inline constexpr uint32_t kInsert = 0xff63;
inline constexpr uint32_t kDelete = 0xffff;

// The two hotkeys a front handles itself, before the engine sees a key:
// Ctrl with this key flips the punctuation width, Alt with this one the mode.
inline constexpr uint32_t kHalfWidthHotkey = kPeriod;
inline constexpr uint32_t kModeHotkey = kSemicolon;

[[nodiscard]] constexpr bool is_printable_ascii(uint32_t sym) noexcept {
  return sym >= 0x20 && sym <= 0x7e;
}

}  // namespace quvo_front::keysym
