// The two UTF-8 facts quvo-cli needs: how long a sequence a lead byte
// starts, and which bytes continue one.
#pragma once

#include <cstddef>

namespace quvo_cli::utf8 {

[[nodiscard]] constexpr bool is_continuation(unsigned char byte) noexcept {
  return (byte & 0xc0) == 0x80;
}

// Length of the sequence a lead byte starts, 0 for a byte that cannot start
// one (a continuation byte, an overlong or out-of-range lead).
[[nodiscard]] constexpr size_t sequence_length(unsigned char lead) noexcept {
  if (lead < 0x80) return 1;
  if (lead >= 0xc2 && lead <= 0xdf) return 2;
  if (lead >= 0xe0 && lead <= 0xef) return 3;
  if (lead >= 0xf0 && lead <= 0xf4) return 4;
  return 0;
}

}  // namespace quvo_cli::utf8
