#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "pinyin/pinyin_data.h"
#include "pinyin/word_map.h"
#include "wubi/wubi_table.h"

namespace wubi_pinyin::engine {

// One record of the word index: a word, the full pinyin it is filed under,
// its code, and the word-map entry the record was taken from (whose stored
// weight is the record's).
struct WordIndexEntry {
  std::string_view word;
  std::string_view pinyin;
  std::string_view code;
  pinyin::EntryId entry;
};

// The word index: one record per distinct word, sorted by the bytes of the
// word; a word's record is its first pair in the full-pinyin map (keys in
// byte order, arrival order within a key). Over an image the image's index
// serves every word the user's files left alone, and the index keeps its own
// records for the others.
//
// The index stores no text: its records are read out of the PinyinData it
// was built from, which every walk is given (the engine keeps the two side
// by side and replaces them together). That data may grow since (its
// strings never move and its entry ids never change); the views a walk
// hands out stay valid as long as the data, also when it is moved.
class WordIndex {
 public:
  WordIndex() = default;

  [[nodiscard]] size_t size() const noexcept { return size_; }
  [[nodiscard]] bool empty() const noexcept { return size_ == 0; }
  // Every record in word order (for tests and small indexes).
  [[nodiscard]] std::vector<WordIndexEntry> records(const pinyin::PinyinData& data) const;

  // Calls f(const WordIndexEntry&) for every record whose word starts with
  // the prefix, in word order; f returns false to stop the walk.
  template <class F>
  void for_each_with_prefix(const pinyin::PinyinData& data, std::string_view prefix, F&& f) const;

 private:
  friend WordIndex build_word_index(const pinyin::PinyinData& data);

  // A record the index keeps itself: a copy of the word-map entry it was
  // taken from (20 bytes; its handles stay valid as the data grows), or for
  // an image entry its position in `id` and the number of its word in
  // `text`, the other fields unused.
  using OwnRecord = pinyin::WordMap::Entry;

  [[nodiscard]] static WordIndexEntry base_record(const pinyin::WordsBase& base,
                                                  uint32_t w) noexcept;
  [[nodiscard]] WordIndexEntry own_record(const pinyin::PinyinData& data, size_t i) const noexcept;
  [[nodiscard]] std::string_view own_word(const pinyin::PinyinData& data, size_t i) const noexcept {
    return own_in_image_[i] ? data.base_words().word_text(own_[i].text)
                            : data.text_of(own_[i].word());
  }
  // First image word at or after the prefix.
  [[nodiscard]] static uint32_t base_lower_bound(const pinyin::WordsBase& base,
                                                 std::string_view prefix) noexcept;
  [[nodiscard]] size_t own_lower_bound(const pinyin::PinyinData& data,
                                       std::string_view prefix) const noexcept;

  // The image's index (empty when built without an image: an empty index
  // walks nothing, whatever data it is given).
  pinyin::WordsBase base_;
  // Records of words the image does not index as the data now stand, by
  // word; an image word with an own record is read from here.
  std::vector<OwnRecord> own_;
  // Per record: whether it is an image entry.
  std::vector<bool> own_in_image_;
  size_t size_ = 0;
};

// Files every multi-character word of the tables under its pinyin, each word
// once, with the first code met (tables in order, codes ascending).
void derive_pinyin(pinyin::PinyinData& data, const std::vector<const wubi::WubiTable*>& tables);

// The word index of a lexicon: its full-pinyin pairs sorted by word (stable),
// the first record of each word kept.
[[nodiscard]] WordIndex build_word_index(const pinyin::PinyinData& data);

template <class F>
void WordIndex::for_each_with_prefix(const pinyin::PinyinData& data, std::string_view prefix,
                                     F&& f) const {
  const pinyin::WordsBase& base = base_;
  uint32_t b = base_lower_bound(base, prefix);
  size_t o = own_lower_bound(data, prefix);
  const auto n = static_cast<uint32_t>(base.words.size());
  for (;;) {
    // The next image word that has a record.
    while (b < n && (base.flags(b) & pinyin::WordsBase::kHasIndex) == 0) ++b;
    const std::string_view base_word = b < n ? base.word_text(b) : std::string_view{};
    const std::string_view own = o < own_.size() ? own_word(data, o) : std::string_view{};
    const bool base_in = b < n && base_word.starts_with(prefix);
    const bool own_in = o < own_.size() && own.starts_with(prefix);
    if (!base_in && !own_in) return;
    if (own_in && (!base_in || own <= base_word)) {
      if (base_in && own == base_word) ++b;  // replaced by the own record
      if (!f(static_cast<const WordIndexEntry&>(own_record(data, o)))) return;
      ++o;
    } else {
      if (!f(static_cast<const WordIndexEntry&>(base_record(base, b)))) return;
      ++b;
    }
  }
}

}  // namespace wubi_pinyin::engine
