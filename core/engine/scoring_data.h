#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "image/image.h"
#include "image/image_writer.h"

namespace wubi_pinyin::engine {

// Frequency of single characters ("char_freq.dict").
using CharFreqMap = std::unordered_map<char32_t, uint32_t>;

// Counts of ordered character pairs ("bigram.dict"), keyed by bigram_key.
using BigramMap = std::unordered_map<uint64_t, uint32_t>;

[[nodiscard]] constexpr uint64_t bigram_key(char32_t first, char32_t second) noexcept {
  return (uint64_t{first} << 32) | uint64_t{second};
}

// Both files hold one entry per line: a first field, a TAB, a count; fields
// after a second TAB are ignored. The count is trimmed of white space and
// must be an unsigned 32-bit decimal number, or the line is ignored. A later
// line for the same key replaces the earlier one. Reading stops at the first
// line that is not valid UTF-8 (or at a read error), keeping what was read.
// A missing file gives an empty map.

// The key is the first character of the first field; an empty first field
// makes the line ignored.
[[nodiscard]] CharFreqMap load_char_freq(const std::string& path);

// The key is the first two characters of the first field; a field of fewer
// than two characters makes the line ignored.
[[nodiscard]] BigramMap load_bigram(const std::string& path);

// Character frequencies as the weights read them: a loaded map, or the
// sections of an image (a direct table of the characters below U+30000 and
// the others sorted).
class CharFreqs {
 public:
  CharFreqs() = default;
  explicit CharFreqs(CharFreqMap loaded) : own_(std::move(loaded)) {}
  [[nodiscard]] static CharFreqs from_image(const image::Image& image);
  void write_image(image::ImageWriter& out) const;

  [[nodiscard]] bool empty() const noexcept { return own_.empty() && !base_present_; }
  [[nodiscard]] std::optional<uint32_t> find(char32_t c) const noexcept;
  // Every (character, frequency), by character.
  [[nodiscard]] std::vector<std::pair<char32_t, uint32_t>> entries() const;
  friend bool operator==(const CharFreqs& a, const CharFreqs& b) {
    return a.entries() == b.entries();
  }

 private:
  CharFreqMap own_;
  // Frequencies of the characters below a limit (at most U+30000) and a bit
  // per such character telling which are present; the others sorted.
  image::U32Array direct_;
  image::U32Array present_;
  image::RecordArray other_;  // (character, frequency)
  bool base_present_ = false;
  image::ImagePtr keep_;
};

// The character pairs known to follow each other.
class Bigrams {
 public:
  Bigrams() = default;
  explicit Bigrams(const BigramMap& loaded);
  [[nodiscard]] static Bigrams from_image(const image::Image& image);
  void write_image(image::ImageWriter& out) const;

  [[nodiscard]] bool contains(uint64_t key) const noexcept;
  // Every pair key, ascending.
  [[nodiscard]] std::vector<uint64_t> keys() const;
  friend bool operator==(const Bigrams& a, const Bigrams& b) { return a.keys() == b.keys(); }

 private:
  // Open addressing over the pair keys: a power-of-two number of slots, each
  // two numbers (low and high half of the key); all bits set is a free slot.
  std::vector<uint32_t> own_;
  image::U32Array slots_;
  size_t slot_count_ = 0;
  image::ImagePtr keep_;
};

}  // namespace wubi_pinyin::engine
