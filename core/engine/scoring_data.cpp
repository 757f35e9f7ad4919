/*
 * Reads the character-frequency and bigram files into hash maps, and serves the same data through
 * CharFreqs and Bigrams. Each class answers either from data built in memory (own_) or from views
 * into image sections. CharFreqs looks in own_ first and then in the image arrays, while Bigrams
 * uses own_ when it is non-empty and the image slots otherwise. write_image lays out the in-memory
 * form as sections that from_image reads back, with keep_ holding the image's bytes beside those
 * views.
 */
#include "engine/scoring_data.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "text/line_reader.h"
#include "text/number.h"
#include "text/string_hash.h"
#include "text/utf8.h"
#include "text/white_space.h"

namespace wubi_pinyin::engine {

namespace {

// Calls on_entry(first field, count) for every line that has a TAB and a
// valid count; the line is valid UTF-8 here.
template <class F>
void read_counted_lines(const std::string& path, F&& on_entry) {
  text::read_lines(path, text::InvalidLine::stop, [&](std::string_view line) {
    // A line with no TAB gives a single field and is skipped; only the count is trimmed, never the
    // key.
    const text::Fields fields = text::split_at_bytes(line, "\t");
    if (fields.size() < 2) return;
    const std::optional<uint32_t> n = text::parse_u32(text::trim_white_space(fields[1]));
    if (!n) return;
    on_entry(fields[0], *n);
  });
}

}  // namespace

CharFreqMap load_char_freq(const std::string& path) {
  CharFreqMap map;
  read_counted_lines(path, [&](std::string_view key, uint32_t n) {
    if (key.empty()) return;
    // For "中国\t5" only 中 is filed, with count 5.
    map[text::first_char(key)] = n;
  });
  return map;
}

BigramMap load_bigram(const std::string& path) {
  BigramMap map;
  read_counted_lines(path, [&](std::string_view key, uint32_t n) {
    size_t pos = 0;
    if (pos >= key.size()) return;
    // Each decode advances pos past one character; the checks before it drop keys of fewer than
    // two characters, and "你好吗" files the pair (你, 好).
    const char32_t first = text::decode_utf8(key, pos);
    if (pos >= key.size()) return;
    const char32_t second = text::decode_utf8(key, pos);
    map[bigram_key(first, second)] = n;
  });
  return map;
}

// ---- CharFreqs ----

namespace {

// Characters below this are found in a direct table: the Basic Multilingual
// Plane and the plane of the rarer ideographs, which readings list by the
// thousand (the table costs memory only where it is read).
constexpr size_t kBmp = 0x30000;

}  // namespace

// Section layout: the number L of characters the direct table covers, L
// frequencies, a bit per character of the table telling which are present;
// the characters from kBmp on in a second section, sorted.
CharFreqs CharFreqs::from_image(const image::Image& img) {
  CharFreqs f;
  f.keep_ = img.bytes();
  const image::U32Array table(img.section(image::section::kCharFreqBmp));
  const uint32_t limit = table[0];
  // The table is taken only when its length is exactly 1 + L + ceil(L/32) words and L is at most
  // kBmp, e.g. L = 40 needs 43; otherwise direct_ stays empty and every character below kBmp reads
  // as absent.
  if (limit <= kBmp && table.size() == 1 + size_t{limit} + (size_t{limit} + 31) / 32) {
    f.direct_ = table.slice(1, limit);
    f.present_ = table.slice(1 + limit, (size_t{limit} + 31) / 32);
  }
  f.other_ = image::RecordArray(img.section(image::section::kCharFreqOther), 2);
  f.base_present_ = !f.direct_.empty() || !f.other_.empty();
  return f;
}

void CharFreqs::write_image(image::ImageWriter& out) const {
  const std::vector<std::pair<char32_t, uint32_t>> all = entries();
  uint32_t limit = 0;
  for (const auto& [c, n] : all)
    if (c < kBmp) limit = static_cast<uint32_t>(c) + 1;
  std::vector<uint32_t> table(1 + size_t{limit} + (size_t{limit} + 31) / 32, 0);
  table[0] = limit;
  std::vector<uint32_t> other;
  for (const auto& [c, n] : all) {
    if (c < kBmp) {
      table[1 + c] = n;
      table[1 + limit + c / 32] |= uint32_t{1} << (c % 32);
    } else {
      // Stored as flat (character, frequency) pairs, ascending because entries() sorts them.
      other.insert(other.end(), {static_cast<uint32_t>(c), n});
    }
  }
  out.add_section(image::section::kCharFreqBmp, image::Group::late, table);
  out.add_section(image::section::kCharFreqOther, image::Group::late, other);
}

std::optional<uint32_t> CharFreqs::find(char32_t c) const noexcept {
  if (!own_.empty()) {
    const auto it = own_.find(c);
    if (it != own_.end()) return it->second;
  }
  if (!base_present_) return std::nullopt;
  if (c < kBmp) {
    // The presence bit tells a stored zero apart from an absent character: for c = 0x41 it is bit
    // 1 of word 2.
    if (c >= direct_.size() || ((present_[c / 32] >> (c % 32)) & 1) == 0) return std::nullopt;
    return direct_[c];
  }
  if (const auto i = other_.find_sorted(static_cast<uint32_t>(c))) return other_.get(*i, 1);
  return std::nullopt;
}

std::vector<std::pair<char32_t, uint32_t>> CharFreqs::entries() const {
  std::vector<std::pair<char32_t, uint32_t>> out(own_.begin(), own_.end());
  // A character also in own_ is skipped here, so each appears once, with own_'s value.
  for (char32_t c = 0; c < direct_.size(); ++c)
    if (!own_.count(c) && ((present_[c / 32] >> (c % 32)) & 1) != 0)
      out.emplace_back(c, direct_[c]);
  for (size_t i = 0; i < other_.size(); ++i) {
    const auto c = static_cast<char32_t>(other_.get(i, 0));
    if (!own_.count(c)) out.emplace_back(c, other_.get(i, 1));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// ---- Bigrams ----

namespace {

constexpr uint32_t kFree = UINT32_MAX;

[[nodiscard]] size_t slot_of(uint64_t key, size_t mask) noexcept {
  return text::mix_bits(key) & mask;
}

template <class Slots>
bool probe(const Slots& slots, size_t count, uint64_t key) noexcept {
  // With count a power of two, the mask wraps the scan; it ends at a free slot, at the key, or
  // after every slot once.
  if (count == 0) return false;
  const size_t mask = count - 1;
  const auto lo = static_cast<uint32_t>(key), hi = static_cast<uint32_t>(key >> 32);
  for (size_t i = slot_of(key, mask), n = 0; n < count; i = (i + 1) & mask, ++n) {
    const uint32_t a = slots[2 * i], b = slots[2 * i + 1];
    if (a == kFree && b == kFree) return false;
    if (a == lo && b == hi) return true;
  }
  return false;
}

}  // namespace

Bigrams::Bigrams(const BigramMap& loaded) {
  size_t n = 16;
  while (n < loaded.size() * 2) n *= 2;
  own_.assign(2 * n, kFree);
  // Keys in ascending order, so equal maps give equal slots.
  std::vector<uint64_t> keys;
  keys.reserve(loaded.size());
  for (const auto& [key, count] : loaded) keys.push_back(key);
  std::sort(keys.begin(), keys.end());
  for (const uint64_t key : keys) {
    size_t i = slot_of(key, n - 1);
    while (!(own_[2 * i] == kFree && own_[2 * i + 1] == kFree)) i = (i + 1) & (n - 1);
    own_[2 * i] = static_cast<uint32_t>(key);
    own_[2 * i + 1] = static_cast<uint32_t>(key >> 32);
  }
}

Bigrams Bigrams::from_image(const image::Image& img) {
  Bigrams b;
  b.keep_ = img.bytes();
  b.slots_ = image::U32Array(img.section(image::section::kBigrams));
  size_t n = b.slots_.size() / 2;
  while (n & (n - 1)) n &= n - 1;
  b.slot_count_ = n;
  return b;
}

void Bigrams::write_image(image::ImageWriter& out) const {
  out.add_section(image::section::kBigrams, image::Group::late, own_);
}

std::vector<uint64_t> Bigrams::keys() const {
  std::vector<uint64_t> out;
  const auto collect = [&](const auto& slots, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      const uint32_t a = slots[2 * i], b = slots[2 * i + 1];
      if (!(a == kFree && b == kFree)) out.push_back((uint64_t{b} << 32) | a);
    }
  };
  if (!own_.empty())
    collect(own_, own_.size() / 2);
  else
    collect(slots_, slot_count_);
  std::sort(out.begin(), out.end());
  return out;
}

bool Bigrams::contains(uint64_t key) const noexcept {
  if (!own_.empty()) return probe(own_, own_.size() / 2, key);
  return probe(slots_, slot_count_, key);
}

}  // namespace wubi_pinyin::engine
