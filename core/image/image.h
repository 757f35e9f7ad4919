#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "image/image_bytes.h"
#include "image/image_format.h"
#include "image/image_writer.h"

namespace wubi_pinyin::image {

// The first position in [first, last) where `before` turns false, for a
// predicate that holds on a leading part of the range and not after it: the
// binary search of the sorted views, over positions.
template <class Index, class Pred>
[[nodiscard]] Index partition_point(Index first, Index last, Pred before) {
  // A plain halving loop: std::views::iota does not compile with the clang
  // of Debian 12 against its libstdc++, and the fuzzing build uses clang.
  Index count = first < last ? last - first : 0;
  while (count > 0) {
    const Index half = count / 2;
    const Index middle = first + half;
    if (before(middle)) {
      first = middle + 1;
      count -= half + 1;
    } else {
      count = half;
    }
  }
  return first;
}

// A compiled lexicon image whose header has been checked: right magic,
// version and byte order, the size the header states, a header checksum
// that matches and section and digest tables that lie inside the file.
// Section contents are checked by their checksums (verify) and, entry by
// entry, by the views that read them: no value read from an image can make
// a reader leave the image's bytes.
class Image {
 public:
  // Nothing when the bytes are not such an image.
  [[nodiscard]] static std::optional<Image> open(ImagePtr bytes);

  // The digest recorded for a source file, or nothing when none is.
  [[nodiscard]] std::optional<FileDigest> digest(uint32_t file) const noexcept;
  // A section's bytes (empty when the image has no such section).
  [[nodiscard]] std::string_view section(uint32_t id) const noexcept;
  // True when every section of the group matches its checksum.
  [[nodiscard]] bool verify(Group group) const;
  // Starts reading the group's sections into the system's cache.
  void prefetch(Group group) const noexcept;

  [[nodiscard]] const ImagePtr& bytes() const noexcept { return bytes_; }

 private:
  struct SectionRecord {
    uint32_t id;
    Group group;
    size_t offset;
    size_t size;
    uint64_t checksum;
  };

  ImagePtr bytes_;
  std::vector<std::pair<uint32_t, FileDigest>> digests_;
  std::vector<SectionRecord> sections_;
};

// ---- Views of section contents ----

// Reads a little-endian number at a byte offset (the caller checks bounds).
[[nodiscard]] inline uint32_t load_u32(const unsigned char* p) noexcept {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// An array of 32-bit numbers in a section. Reads past its end give 0.
class U32Array {
 public:
  U32Array() = default;
  explicit U32Array(std::string_view bytes) noexcept
      : data_(reinterpret_cast<const unsigned char*>(bytes.data())), size_(bytes.size() / 4) {}

  [[nodiscard]] size_t size() const noexcept { return size_; }
  [[nodiscard]] bool empty() const noexcept { return size_ == 0; }
  [[nodiscard]] uint32_t operator[](size_t i) const noexcept {
    return i < size_ ? load_u32(data_ + 4 * i) : 0;
  }
  // The first n words from `first` on, or an empty view when they are not
  // all inside.
  [[nodiscard]] U32Array slice(size_t first, size_t n) const noexcept {
    U32Array s;
    if (first <= size_ && n <= size_ - first) {
      s.data_ = data_ + 4 * first;
      s.size_ = n;
    }
    return s;
  }

 private:
  const unsigned char* data_ = nullptr;
  size_t size_ = 0;
};

// Records of `width` numbers each, laid out one after another.
class RecordArray {
 public:
  RecordArray() = default;
  RecordArray(std::string_view bytes, size_t width) noexcept
      : words_(bytes), width_(width), size_(width ? words_.size() / width : 0) {}

  [[nodiscard]] size_t size() const noexcept { return size_; }
  [[nodiscard]] bool empty() const noexcept { return size_ == 0; }
  // Field `field` of record `i` (0 when out of range).
  [[nodiscard]] uint32_t get(size_t i, size_t field) const noexcept {
    return i < size_ ? words_[i * width_ + field] : 0;
  }
  // The record whose first field is `key`, in records sorted by that field.
  [[nodiscard]] std::optional<size_t> find_sorted(uint32_t key) const noexcept {
    const size_t i = partition_point(size_t{0}, size_, [&](size_t r) { return get(r, 0) < key; });
    if (i == size_ || get(i, 0) != key) return std::nullopt;
    return i;
  }

 private:
  U32Array words_;
  size_t width_ = 1;
  size_t size_ = 0;
};

// The strings of a section group. An offset that does not lead to a whole
// string inside the pool reads as the empty string.
class StringPool {
 public:
  StringPool() = default;
  explicit StringPool(std::string_view bytes) noexcept : bytes_(bytes) {}

  [[nodiscard]] std::string_view get(uint32_t offset) const noexcept {
    if (offset == 0 || offset >= bytes_.size()) return {};
    size_t len = 0;
    size_t at = offset;
    for (int shift = 0;; shift += 7) {
      if (at >= bytes_.size() || shift > 28) return {};
      const auto b = static_cast<unsigned char>(bytes_[at++]);
      len |= size_t{b & 0x7fu} << shift;
      if ((b & 0x80) == 0) break;
    }
    if (len > bytes_.size() - at) return {};
    return bytes_.substr(at, len);
  }

 private:
  std::string_view bytes_;
};

// An open-addressing index stored in a section: a power-of-two number of
// slots, each the low 32 bits of a key's hash and the key's id plus one
// (0: free). Probing stops at a free slot or after visiting every slot, so
// a damaged index can make a lookup fail but never loop.
class HashSlots {
 public:
  HashSlots() = default;
  explicit HashSlots(std::string_view bytes) noexcept : slots_(bytes) {
    size_t n = slots_.size() / 2;
    while (n & (n - 1)) n &= n - 1;  // a damaged size: use the largest power of two inside
    count_ = n;
  }

  // The first id in the probe sequence of `hash` for which same(id) holds.
  template <class Same>
  [[nodiscard]] std::optional<uint32_t> find(uint64_t hash, Same&& same) const {
    if (count_ == 0) return std::nullopt;
    const auto h = static_cast<uint32_t>(hash);
    const size_t mask = count_ - 1;
    for (size_t i = h & mask, probes = 0; probes < count_; i = (i + 1) & mask, ++probes) {
      const uint32_t id1 = slots_[2 * i + 1];
      if (id1 == 0) return std::nullopt;
      if (slots_[2 * i] == h && same(id1 - 1)) return id1 - 1;
    }
    return std::nullopt;
  }

 private:
  U32Array slots_;
  size_t count_ = 0;
};

// Builds the slots of a HashSlots index for ids 0..n-1 with the given
// hashes, at most `max_load_percent` full: half full for indexes probed
// mostly for absent keys (syllables), fuller for large ones.
[[nodiscard]] std::vector<uint32_t> build_hash_slots(const std::vector<uint64_t>& hashes,
                                                     unsigned max_load_percent = 50);

}  // namespace wubi_pinyin::image
