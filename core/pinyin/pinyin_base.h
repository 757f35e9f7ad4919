#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "image/image.h"

namespace wubi_pinyin::pinyin {

// The character readings, syllables and reading overrides of a compiled
// image (early group), as read-only views. Every lookup is bounds-checked
// by the views; damaged data can give wrong answers but never leave the
// image.
struct ReadingsBase {
  image::StringPool strings;
  // Readings in order of first appearance: (text, first char in `chars`,
  // number of chars).
  image::RecordArray readings;
  image::HashSlots reading_hash;
  image::U32Array chars;
  // Reading number + 1 of every character below U+10000 (0: none), and
  // (character, reading number + 1) pairs of the others, by character.
  image::U32Array char_readings_bmp;
  image::RecordArray char_readings_other;
  // The length of the longest syllable, then the text of every syllable.
  image::U32Array syllables;
  image::HashSlots syllable_hash;
  // (word, full pinyin, initials).
  image::RecordArray polyphonic;
  image::HashSlots polyphonic_hash;

  [[nodiscard]] bool empty() const noexcept { return readings.empty() && polyphonic.empty(); }
  [[nodiscard]] size_t longest_syllable() const noexcept { return syllables[0]; }
  [[nodiscard]] size_t syllable_count() const noexcept {
    return syllables.size() > 0 ? syllables.size() - 1 : 0;
  }
  [[nodiscard]] std::string_view syllable(size_t i) const noexcept {
    return strings.get(syllables[i + 1]);
  }
  [[nodiscard]] std::optional<uint32_t> reading_id(std::string_view reading) const;
  [[nodiscard]] std::optional<uint32_t> char_reading_id(char32_t c) const noexcept;
  [[nodiscard]] std::optional<uint32_t> polyphonic_id(std::string_view word) const;
};

// One word map of a compiled image (late group).
//
// Keys: (key text, first entry, entries from the word lists, all entries),
// in byte order of the keys. A key's entries are its word-list entries
// (arrival order) followed by the words derived from the Wubi tables
// (in the order the derivation met them, so by ascending code).
// Entries: (word number, code text). Weights: the stored weight of every
// entry for the 86 table, then for the 98 table, then a byte per entry whose
// bit 0 / bit 1 tell that the 86 / 98 table lists the word under the code.
struct WordMapBase {
  image::RecordArray keys;
  image::HashSlots key_hash;
  image::RecordArray entries;
  image::U32Array weights;
  std::string_view hit_bytes;

  [[nodiscard]] size_t size() const noexcept { return entries.size(); }
  // A key's entries: from key_first, key_lists of them from the word lists,
  // key_count in all. The values are clamped to the entries there are, so a
  // damaged image cannot send a walk beyond them.
  [[nodiscard]] uint32_t key_first(size_t k) const noexcept { return clamp(keys.get(k, 1), 0); }
  [[nodiscard]] uint32_t key_count(size_t k) const noexcept {
    return clamp(keys.get(k, 3), key_first(k));
  }
  [[nodiscard]] uint32_t key_lists(size_t k) const noexcept {
    const uint32_t n = keys.get(k, 2);
    return n < key_count(k) ? n : key_count(k);
  }
  [[nodiscard]] uint32_t word_of(size_t e) const noexcept { return entries.get(e, 0); }
  [[nodiscard]] uint32_t code_of(size_t e) const noexcept { return entries.get(e, 1); }
  [[nodiscard]] uint32_t weight(size_t e, bool scheme98) const noexcept {
    return weights[scheme98 ? entries.size() + e : e];
  }
  // n, or what is left of the entries after `from` when n is larger.
  [[nodiscard]] uint32_t clamp(uint32_t n, uint32_t from) const noexcept {
    const auto total = static_cast<uint32_t>(entries.size());
    const uint32_t room = from < total ? total - from : 0;
    return n < room ? n : room;
  }
  [[nodiscard]] bool table_hit(size_t e, bool scheme98) const noexcept {
    return e < hit_bytes.size() &&
           ((static_cast<unsigned char>(hit_bytes[e]) >> (scheme98 ? 1 : 0)) & 1) != 0;
  }
};

// The word lexicon of a compiled image (late group): the words, sorted by
// their bytes, with their frequency and their word-index record, and the
// two word maps.
struct WordsBase {
  static constexpr uint32_t kHasFreq = 1;
  static constexpr uint32_t kHasIndex = 2;
  static constexpr uint32_t kDerived = 4;  // the word has a derived entry

  image::StringPool strings;
  // (word text, frequency, flags, index entry in the pinyin map, index key
  // text, first posting).
  image::RecordArray words;
  image::HashSlots word_hash;
  // A bit per hash value of every word (bit number: the top bits of the
  // hash): a clear bit tells a word is absent with one memory read.
  image::U32Array word_filter;
  uint32_t filter_shift = 64;
  // The words that have a derived entry (few: most Wubi words are listed).
  image::HashSlots derived_hash;
  uint32_t derived_words = 0;
  uint32_t indexed_words = 0;
  // Every entry of a word, as map number << 31 | entry position, grouped by
  // word.
  image::U32Array postings;
  WordMapBase maps[2];  // by full pinyin, by initials

  [[nodiscard]] bool empty() const noexcept { return words.empty(); }
  [[nodiscard]] std::string_view word_text(uint32_t w) const noexcept {
    return strings.get(words.get(w, 0));
  }
  [[nodiscard]] uint32_t flags(uint32_t w) const noexcept { return words.get(w, 2); }
  [[nodiscard]] std::optional<uint32_t> word_id(std::string_view word) const;
  // The number of a word that has a derived entry.
  [[nodiscard]] std::optional<uint32_t> derived_word_id(std::string_view word) const;
  // Postings of word w: [first, last).
  [[nodiscard]] std::pair<uint32_t, uint32_t> postings_of(uint32_t w) const noexcept {
    const auto total = static_cast<uint32_t>(postings.size());
    uint32_t first = words.get(w, 5);
    uint32_t last = w + 1 < words.size() ? words.get(w + 1, 5) : total;
    // A damaged image cannot make a walk leave the postings.
    if (last > total) last = total;
    if (first > last) first = last;
    return {first, last};
  }
};

}  // namespace wubi_pinyin::pinyin
