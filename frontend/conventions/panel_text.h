// The fixed texts a front shows on its panel: the mode labels, the notices
// of the two hotkeys, and how a candidate is numbered.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quvo_front {

inline constexpr const char* kWubiLabel = "[五笔]";
inline constexpr const char* kPinyinLabel = "[拼音]";
inline constexpr const char* kHalfWidthLabel = "[半角标点]";
inline constexpr const char* kFullWidthLabel = "[全角标点]";

// The label of the mode: Pinyin or Wubi.
[[nodiscard]] constexpr const char* mode_label(bool pinyin) noexcept {
  return pinyin ? kPinyinLabel : kWubiLabel;
}

// The notice of the punctuation width: half or full width.
[[nodiscard]] constexpr const char* width_label(bool half_width) noexcept {
  return half_width ? kHalfWidthLabel : kFullWidthLabel;
}

// A candidate as the panel lists it: its position from 1, ". ", its text.
[[nodiscard]] inline std::string numbered_candidate(size_t index, std::string_view text) {
  std::string shown = std::to_string(index + 1);
  shown += ". ";
  shown += text;
  return shown;
}

}  // namespace quvo_front
