// The entries of a word map as lookups return them: over an image, the
// image's entries and those filed since, walked as one list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <vector>

namespace wubi_pinyin::pinyin {

// One (word, code) pair filed under a key of a word map, as views into the
// PinyinData that holds it (or the image under it). The views stay valid for
// the life of that PinyinData (also across later additions and moves).
struct WordView {
  std::string_view key;
  std::string_view word;
  std::string_view code;
};

// The two word maps.
enum class MapKind : uint8_t { pinyin = 0, initials = 1 };

// Identity of a word-map entry: a position in the image's map, or the id of
// an entry filed since (ids never change, also when entries move).
struct EntryId {
  uint32_t index = 0;
  bool base = false;
  friend bool operator==(const EntryId&, const EntryId&) = default;
};

class PinyinData;

// One entry of a word map as a walk meets it.
struct WordRef {
  std::string_view key;
  EntryId id;
  uint32_t pos = 0;  // where its word and code are read: see PinyinData::view
};

// The entries of one key, or of every key that starts with a prefix, in the
// order the word map holds them: keys in byte order, the pairs of a key in
// arrival order. Over an image, a key's pairs are those of the image's word
// lists, then those of the word lists read since, then the words derived
// from the Wubi tables (the image's and those derived since, in the order
// the derivation met them), then the phrases added at run time; the list is
// made of runs of consecutive entries of either source. Valid until the
// PinyinData next changes.
class WordList {
 public:
  WordList() = default;

  [[nodiscard]] size_t size() const noexcept { return size_; }
  [[nodiscard]] bool empty() const noexcept { return size_ == 0; }

  // Calls f(const WordRef&) for every entry, in order. (The walks are
  // defined at the end of pinyin_data.h, where PinyinData is complete.)
  template <class F>
  void for_each(F&& f) const;
  // The same walk by runs, for loops that need the entries' positions only:
  // base(first, last) for every run of consecutive image entries [first,
  // last) (a run may cover several keys), own(ref) for every own entry.
  template <class Base, class Own>
  void for_each_run(Base&& base, Own&& own) const;

  // The views of entry i (a walk from the start; meant for tests and short
  // lists).
  [[nodiscard]] WordView operator[](size_t i) const;

  class iterator {
   public:
    using value_type = WordView;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    iterator(const WordList* list, size_t run, size_t at) : list_(list), run_(run), at_(at) {}
    WordView operator*() const;
    iterator& operator++();
    iterator operator++(int) {
      iterator old = *this;
      ++*this;
      return old;
    }
    bool operator==(const iterator& o) const noexcept { return run_ == o.run_ && at_ == o.at_; }

   private:
    const WordList* list_ = nullptr;
    size_t run_ = 0;
    size_t at_ = 0;
  };
  [[nodiscard]] iterator begin() const;
  [[nodiscard]] iterator end() const { return {this, runs_.size(), 0}; }

  // A run of consecutive entries: positions in the image's map (base) or in
  // the PinyinData's own settled map; `key` is the image key of `first`.
  struct Run {
    bool base = false;
    uint32_t first = 0;
    uint32_t last = 0;
    uint32_t key = 0;
  };

 private:
  friend class PinyinData;
  [[nodiscard]] WordRef ref(const Run& run, uint32_t at, uint32_t& key) const;
  // Calls f(const WordRef&) for every entry of a run of own entries.
  template <class F>
  void walk_own(const Run& run, F& f) const;

  const PinyinData* data_ = nullptr;
  MapKind map_ = MapKind::pinyin;
  std::vector<Run> runs_;
  size_t size_ = 0;
};

}  // namespace wubi_pinyin::pinyin
