#include "image/checksum.h"

#include <cstring>

#include "text/string_hash.h"

namespace wubi_pinyin::image {

namespace {

constexpr uint64_t kMultiplier = 0x9fb21c651e98df25ULL;

[[nodiscard]] uint64_t load_le64(const unsigned char* p) noexcept {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

[[nodiscard]] constexpr uint64_t rotate(uint64_t x, int r) noexcept {
  return (x << r) | (x >> (64 - r));
}

}  // namespace

void Checksum::round(const unsigned char* block) noexcept {
  for (int i = 0; i < 4; ++i) {
    uint64_t lane = (lanes_[i] ^ load_le64(block + 8 * i)) * kMultiplier;
    lanes_[i] = lane ^ (lane >> 29);
  }
}

void Checksum::update(const void* data, size_t size) noexcept {
  // Nothing to add; an empty view may also have no address to copy from.
  if (size == 0) return;
  const auto* p = static_cast<const unsigned char*>(data);
  total_ += size;
  if (pending_size_ > 0) {
    const size_t take = size < 32 - pending_size_ ? size : 32 - pending_size_;
    std::memcpy(pending_ + pending_size_, p, take);
    pending_size_ += take;
    p += take;
    size -= take;
    if (pending_size_ < 32) return;
    round(pending_);
    pending_size_ = 0;
  }
  for (; size >= 32; p += 32, size -= 32) round(p);
  std::memcpy(pending_, p, size);
  pending_size_ = size;
}

uint64_t Checksum::value() const noexcept {
  // The unfinished block, zero-padded, and the length close the stream, so
  // streams that differ only by trailing zero bytes still differ.
  Checksum last = *this;
  if (last.pending_size_ > 0) {
    std::memset(last.pending_ + last.pending_size_, 0, 32 - last.pending_size_);
    last.round(last.pending_);
  }
  uint64_t h = total_;
  for (int i = 0; i < 4; ++i) h = text::mix_bits(h ^ rotate(last.lanes_[i], 16 * i + 7));
  return h;
}

}  // namespace wubi_pinyin::image
