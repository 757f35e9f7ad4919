#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "pinyin/pinyin_data.h"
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
// records for the others; the views stay valid as long as the PinyinData it
// was built from, also when either is moved.
class WordIndex {
 public:
  WordIndex() = default;

  [[nodiscard]] size_t size() const noexcept { return size_; }
  [[nodiscard]] bool empty() const noexcept { return size_ == 0; }
  // Record i in word order (a walk: for tests and small indexes).
  [[nodiscard]] WordIndexEntry operator[](size_t i) const;

  // Calls f(const WordIndexEntry&) for every record whose word starts with
  // the prefix, in word order; f returns false to stop the walk.
  template <class F>
  void for_each_with_prefix(std::string_view prefix, F&& f) const;

 private:
  friend WordIndex build_word_index(const pinyin::PinyinData& data);

  [[nodiscard]] WordIndexEntry base_record(uint32_t w) const noexcept;
  // First image word at or after the prefix.
  [[nodiscard]] uint32_t base_lower_bound(std::string_view prefix) const noexcept;
  [[nodiscard]] size_t own_lower_bound(std::string_view prefix) const noexcept;

  pinyin::WordsBase base_;
  // Records of words the image does not index as the data now stand, by
  // word; an image word with an own record is read from here.
  std::vector<WordIndexEntry> own_;
  size_t size_ = 0;
};

// Files every multi-character word of the tables under its pinyin, each word
// once, with the first code met (tables in order, codes ascending).
void derive_pinyin(pinyin::PinyinData& data, const std::vector<const wubi::WubiTable*>& tables);

// The word index of a lexicon: its full-pinyin pairs sorted by word (stable),
// the first record of each word kept.
[[nodiscard]] WordIndex build_word_index(const pinyin::PinyinData& data);

template <class F>
void WordIndex::for_each_with_prefix(std::string_view prefix, F&& f) const {
  uint32_t b = base_lower_bound(prefix);
  size_t o = own_lower_bound(prefix);
  const auto n = static_cast<uint32_t>(base_.words.size());
  for (;;) {
    // The next image word that has a record.
    while (b < n && (base_.flags(b) & pinyin::WordsBase::kHasIndex) == 0) ++b;
    const bool base_in = b < n && base_.word_text(b).starts_with(prefix);
    const bool own_in = o < own_.size() && own_[o].word.starts_with(prefix);
    if (!base_in && !own_in) return;
    if (own_in && (!base_in || own_[o].word <= base_.word_text(b))) {
      if (base_in && own_[o].word == base_.word_text(b)) ++b;  // replaced by the own record
      if (!f(own_[o])) return;
      ++o;
    } else {
      if (!f(base_record(b))) return;
      ++b;
    }
  }
}

}  // namespace wubi_pinyin::engine
