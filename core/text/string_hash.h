#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace wubi_pinyin::text {

// Spreads the bits of a number over the whole word (the splitmix64 finisher),
// so integer keys hash well with a power-of-two mask.
[[nodiscard]] constexpr uint64_t mix_bits(uint64_t x) noexcept {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return x;
}

// Hash of a string: eight bytes at a time, then mixed. Much cheaper than the
// library's hash for the keys and words of the lexicon (a few bytes to a few
// dozen). Compiled lexicon images store these values, so the function is part
// of their format: changing it means a new image version.
[[nodiscard]] inline uint64_t hash_bytes(std::string_view s) noexcept {
  const auto load64 = [](const char* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
  };
  const auto load32 = [](const char* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return uint64_t{w};
  };
  const char* p = s.data();
  const size_t n = s.size();
  uint64_t h = 0x9e3779b97f4a7c15ULL ^ n;
  uint64_t tail;
  if (n >= 8) {
    size_t i = 0;
    for (; i + 8 < n; i += 8) {
      h = (h ^ load64(p + i)) * 0xff51afd7ed558ccdULL;
      h ^= h >> 32;
    }
    tail = load64(p + n - 8);  // the last eight bytes, overlapping when n is no multiple of 8
  } else if (n >= 4) {
    tail = (load32(p) << 32) | load32(p + n - 4);
  } else if (n > 0) {
    tail = (uint64_t{static_cast<unsigned char>(p[0])} << 16) |
           (uint64_t{static_cast<unsigned char>(p[n / 2])} << 8) |
           static_cast<unsigned char>(p[n - 1]);
  } else {
    tail = 0;
  }
  return mix_bits((h ^ tail) * 0xc4ceb9fe1a85ec53ULL);
}

// A hash that can be continued: stream_hash(stream_hash(kStreamHashStart,
// a), b) equals stream_hash(kStreamHashStart, a + b), so a text built from
// pieces gets the same hash whichever pieces built it (FNV-1a, byte by
// byte; for short pieces only).
inline constexpr uint64_t kStreamHashStart = 1469598103934665603ull;
[[nodiscard]] constexpr uint64_t stream_hash(uint64_t h, std::string_view bytes) noexcept {
  for (const char b : bytes) h = (h ^ static_cast<unsigned char>(b)) * 1099511628211ull;
  return h;
}

// Transparent hash so maps keyed by std::string are searched with a
// std::string_view without building a temporary string.
struct StringHash {
  using is_transparent = void;
  [[nodiscard]] size_t operator()(std::string_view s) const noexcept {
    return static_cast<size_t>(hash_bytes(s));
  }
};

template <class V>
using StringMap = std::unordered_map<std::string, V, StringHash, std::equal_to<>>;
using StringSet = std::unordered_set<std::string, StringHash, std::equal_to<>>;

}  // namespace wubi_pinyin::text
