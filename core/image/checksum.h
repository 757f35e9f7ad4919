#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace wubi_pinyin::image {

// A 64-bit checksum of a byte stream, fed in pieces of any size; the same
// bytes give the same value however they are cut. Four independent lanes
// take 32 bytes per round, so it runs at memory speed. It finds accidental
// damage (a cut-off file, flipped or overwritten bytes), not tampering.
class Checksum {
 public:
  void update(const void* data, size_t size) noexcept;
  void update(std::string_view bytes) noexcept { update(bytes.data(), bytes.size()); }
  [[nodiscard]] uint64_t value() const noexcept;

 private:
  void round(const unsigned char* block) noexcept;

  uint64_t lanes_[4] = {0x243f6a8885a308d3ULL, 0x13198a2e03707344ULL, 0xa4093822299f31d0ULL,
                        0x082efa98ec4e6c89ULL};
  unsigned char pending_[32] = {};
  size_t pending_size_ = 0;
  uint64_t total_ = 0;
};

[[nodiscard]] inline uint64_t checksum_of(std::string_view bytes) noexcept {
  Checksum c;
  c.update(bytes);
  return c.value();
}

}  // namespace wubi_pinyin::image
