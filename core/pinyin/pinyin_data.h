#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/image.h"
#include "image/image_writer.h"
#include "pinyin/pinyin_base.h"
#include "pinyin/word_list.h"
#include "pinyin/word_map.h"
#include "text/id_table.h"
#include "text/string_arena.h"
#include "text/string_hash.h"

namespace wubi_pinyin::pinyin {

// Reading override of a word: its full pinyin and its initials.
struct Polyphonic {
  std::string_view pinyin;
  std::string_view initials;
};

// The pinyin lexicon: character readings, the syllable inventory, the word
// maps by full pinyin and by initials, word frequencies and reading
// overrides.
//
// An instance either holds everything itself (filled by its loaders) or
// stands on a compiled image: the image supplies the readings, the syllables,
// the overrides and, once attached, the word lexicon of the base
// dictionaries; the loaders and additions then file on top of it what the
// user's files and typing add, with exactly the results the same loads in
// the same order would give without the image.
//
// Words filed by register_word() are queued and merged into the word maps by
// the next lookup, so a long run of registrations costs no more than one bulk
// load. Lookups are therefore const but not safe to call from two threads at
// once on one instance; an instance belongs to one thread at a time.
class PinyinData {
 public:
  PinyinData() = default;
  PinyinData(PinyinData&&) noexcept = default;
  PinyinData& operator=(PinyinData&&) noexcept = default;

  // ---- Images ----

  // An instance with the readings, syllables and overrides of an image's
  // early group.
  [[nodiscard]] static PinyinData from_image(const image::Image& image);
  // Adds the word lexicon of an image's late group (the instance must hold
  // no words yet).
  void attach_words(const image::Image& image);
  // True when the words of an image are attached.
  [[nodiscard]] bool has_base_words() const noexcept { return !words_base_.empty(); }
  // Writes the readings (early group) and the word lexicon (late group) of
  // an instance without an image, its loading finished (compact()). The
  // stored weight of a (word, code) pair for the 86 and the 98 table, and
  // whether each table lists the pair, come from `weigh`.
  struct EntryWeight {
    uint32_t w86 = 0;
    uint32_t w98 = 0;
    bool hit86 = false;
    bool hit98 = false;
  };
  using WeighFn = std::function<EntryWeight(std::string_view word, std::string_view code)>;
  void write_readings(image::ImageWriter& out, image::StringPoolWriter& strings) const;
  void write_words(image::ImageWriter& out, image::StringPoolWriter& strings,
                   const WeighFn& weigh) const;

  // ---- Loaders, in the order they run on a fresh instance ----

  // "hanzi_pinyin.dict": characters and their reading.
  void load(const std::string& path);
  // "polyphonic.dict": word and its syllables.
  void load_polyphonic(const std::string& path);
  // A word list: full pinyin, word, optional code, optional frequency.
  void load_words(const std::string& path);
  // The same for the text of such a file already in memory.
  void load_words_text(std::string_view content);

  // Files a Wubi word under its pinyin and initials (from the override or
  // the character readings). False when its pinyin cannot be formed or it is
  // already filed under that pinyin. Over an image whose derived words
  // include this word, the word is filed again only under a code that sorts
  // before the image's (the derivation meets every word at its first code).
  bool register_word(std::string_view word, std::string_view code);

  // A phrase the user committed: filed with an empty code. False for an
  // empty word or pinyin, or when already filed under that pinyin.
  bool add_user_phrase(std::string_view word, std::string_view pinyin);

  // Carries the word-map entries of an older instance into this one: for
  // every key of each word map, in key order, the older pairs whose word is
  // not yet under that key are appended after this instance's pairs.
  void merge_words_from(const PinyinData& older);

  // Ends bulk loading: merges what is queued and drops the indexes that
  // only loading needs (the word maps' key indexes). Pairs filed later are
  // run-time additions. derive_pinyin calls it once the derived words are
  // filed.
  void compact();
  // Marks the start of the derived words (derive_pinyin calls it first).
  void begin_derived() noexcept;

  // ---- Character readings and syllables ----

  [[nodiscard]] std::optional<std::string_view> char_reading(char32_t c) const noexcept;
  // Characters listed with a reading, in file order (empty when none).
  class CharList {
   public:
    CharList() = default;
    explicit CharList(std::span<const char32_t> own) : own_(own), size_(own.size()) {}
    explicit CharList(image::U32Array base) : base_(base), size_(base.size()) {}
    [[nodiscard]] size_t size() const noexcept { return size_; }
    [[nodiscard]] bool empty() const noexcept { return size_ == 0; }
    [[nodiscard]] char32_t operator[](size_t i) const noexcept {
      return own_.empty() ? static_cast<char32_t>(base_[i]) : own_[i];
    }

    class iterator {
     public:
      using iterator_category = std::forward_iterator_tag;
      using value_type = char32_t;
      using difference_type = std::ptrdiff_t;
      using pointer = const char32_t*;
      using reference = char32_t;
      iterator() = default;
      iterator(const CharList* list, size_t i) : list_(list), i_(i) {}
      char32_t operator*() const noexcept { return (*list_)[i_]; }
      iterator& operator++() noexcept {
        ++i_;
        return *this;
      }
      iterator operator++(int) noexcept {
        iterator old = *this;
        ++i_;
        return old;
      }
      bool operator==(const iterator& o) const noexcept { return i_ == o.i_; }

     private:
      const CharList* list_ = nullptr;
      size_t i_ = 0;
    };
    [[nodiscard]] iterator begin() const noexcept { return {this, 0}; }
    [[nodiscard]] iterator end() const noexcept { return {this, size_}; }

   private:
    std::span<const char32_t> own_;
    image::U32Array base_;
    size_t size_ = 0;
  };
  [[nodiscard]] CharList reading_chars(std::string_view reading) const noexcept;
  [[nodiscard]] bool has_reading(std::string_view reading) const noexcept;
  // Membership in the syllable inventory (readings and their canonical forms).
  [[nodiscard]] bool is_syllable(std::string_view piece) const noexcept;

  // ---- Words ----

  [[nodiscard]] std::optional<uint32_t> word_freq(std::string_view word) const noexcept;
  // The frequencies word lists gave this instance itself (over an image: the
  // user's lists), by word.
  [[nodiscard]] std::vector<std::pair<std::string_view, uint32_t>> own_word_freqs() const;
  [[nodiscard]] std::optional<Polyphonic> polyphonic(std::string_view word) const noexcept;
  // Full pinyin of a word: the override, "" for the empty word, or the
  // readings of its characters joined; nothing when a reading is missing.
  [[nodiscard]] std::optional<std::string> word_pinyin_of(std::string_view word) const;

  [[nodiscard]] WordList words_by_pinyin(std::string_view key) const;
  [[nodiscard]] WordList words_by_initials(std::string_view key) const;
  // Pairs of every full-pinyin key that starts with the prefix, keys in byte
  // order; empty for an empty prefix.
  [[nodiscard]] WordList words_with_prefix(std::string_view prefix) const;
  // The same walk over the initials map.
  [[nodiscard]] WordList initials_with_prefix(std::string_view prefix) const;
  // Every pair of each map, keys in byte order.
  [[nodiscard]] WordList all_words_by_pinyin() const;
  [[nodiscard]] WordList all_words_by_initials() const;
  // True when some full-pinyin key starts with the prefix.
  [[nodiscard]] bool any_word_with_prefix(std::string_view prefix) const;

  // The views of an entry met by a walk.
  [[nodiscard]] WordView view(MapKind map, const WordRef& ref) const noexcept;
  // The walk's reference to an image entry.
  [[nodiscard]] WordRef base_ref(MapKind map, uint32_t entry) const noexcept {
    return {base_key_text(map, base_key_index(map, entry)), {entry, true}, entry};
  }
  // The image entries [first, last) filed under keys that start with the
  // prefix (they follow each other).
  [[nodiscard]] std::pair<uint32_t, uint32_t> base_entries_with_prefix(
      MapKind map, std::string_view prefix) const;

  // ---- What the word index and the weights need ----

  // The image's word lexicon (empty without one).
  [[nodiscard]] const WordsBase& base_words() const noexcept { return words_base_; }
  // Entries of the image's maps that no longer count (derived words filed
  // again since, or whose word a later word list files under the same key),
  // ascending.
  [[nodiscard]] const std::vector<uint32_t>& removed(MapKind map) const noexcept {
    return removed_[static_cast<int>(map)];
  }
  // Every entry filed into this instance itself, in key order of its map.
  [[nodiscard]] std::span<const WordMap::Entry> own_entries(MapKind map) const;
  // The first image entry of a word in a map that still counts (entries are
  // laid out in key order), and the text of the image key holding an entry.
  [[nodiscard]] std::optional<uint32_t> first_base_entry(MapKind map, uint32_t word) const;
  [[nodiscard]] std::string_view base_key_of(MapKind map, uint32_t entry) const noexcept;
  // Whether an image entry came from the word lists (else it was derived),
  // and whether an own entry did.
  [[nodiscard]] bool base_is_listed(MapKind map, uint32_t entry) const noexcept;
  [[nodiscard]] bool own_is_listed(uint32_t id) const noexcept { return id < derived_from_; }
  [[nodiscard]] std::string_view text_of(text::StrRef r) const noexcept { return arena_.view(r); }
  // Number of entries filed into this instance so far (the next id).
  [[nodiscard]] uint32_t own_entry_count() const noexcept { return next_id_; }

  // ---- Segmentation of typed ASCII pinyin ----

  // Longest prefix that cuts completely into syllables ("" when none).
  [[nodiscard]] std::string split_longest(std::string_view input) const;
  // Greedy longest-match cut (pieces of at most 6 bytes); nothing when stuck.
  [[nodiscard]] std::optional<std::vector<std::string_view>> greedy_seq(
      std::string_view input) const;
  // Greedy cut where a stuck letter becomes a segment of its own.
  [[nodiscard]] std::vector<std::string_view> display_segments(std::string_view input) const;
  // Up to 16 initials patterns, ascending.
  [[nodiscard]] std::vector<std::string> initials_patterns(std::string_view input) const;

 private:
  // The first image entry of a word in a map that still counts (not
  // removed since) and that `accept` takes; postings in key order.
  template <class Accept>
  std::optional<uint32_t> first_live_base_entry(MapKind kind, uint32_t word, Accept accept) const;
  // Writing the word lexicon into an image: the words to number, one map's
  // sections, and the word table's sections.
  struct ImageWords;
  void collect_image_words(std::vector<std::string_view>& words) const;
  void write_map_sections(image::ImageWriter& out, image::StringPoolWriter& strings,
                          const WeighFn& weigh, MapKind map, ImageWords& table) const;
  void write_word_sections(image::ImageWriter& out, image::StringPoolWriter& strings,
                           const ImageWords& table) const;

  friend class WordList;

  // A word with a frequency from a word list; its bytes are those of the
  // pair that first gave it one.
  struct WordRecord {
    text::StrRef word;
    uint32_t freq = 0;
  };
  struct CharRecord {
    char32_t c = 0;
    text::StrRef reading;
  };
  struct ReadingRecord {
    text::StrRef text;
    std::vector<char32_t> chars;
  };
  struct PolyphonicRecord {
    text::StrRef word;
    text::StrRef pinyin;
    text::StrRef initials;
  };

  // The loader of word lists: `each_line(g)` calls g for every line of a
  // text of about `bytes` bytes.
  template <class EachLine>
  void load_word_records(uintmax_t bytes, EachLine&& each_line);
  [[nodiscard]] uint32_t find_word(std::string_view word) const;
  // The entry of a (word, code) pair, key not set, storing the bytes as
  // needed; nothing when the pair is empty or too long to file. With a
  // frequency, also sets the word's record to it (making the record).
  std::optional<WordMap::Entry> make_entry(std::string_view word, std::string_view code,
                                           std::optional<uint32_t> freq, std::string& scratch);
  // The same, given bytes_hash(word).
  std::optional<WordMap::Entry> make_entry(std::string_view word, size_t hash,
                                           std::string_view code, std::optional<uint32_t> freq,
                                           std::string& scratch);
  [[nodiscard]] std::optional<Polyphonic> polyphonic(std::string_view word,
                                                     size_t hash) const noexcept;
  [[nodiscard]] const CharRecord* find_char(char32_t c) const;
  [[nodiscard]] uint32_t find_reading(std::string_view reading) const noexcept;
  void add_syllable(std::string_view s);
  // Full pinyin and initials from the characters' first readings; false when
  // a character has none or an empty one.
  bool pinyin_from_readings(std::string_view word, std::string* pinyin,
                            std::string* initials) const;
  void merge_map(MapKind kind, const PinyinData& older);

  // ---- Word maps over an image ----

  [[nodiscard]] WordMap& map(MapKind kind) noexcept {
    return kind == MapKind::pinyin ? by_pinyin_ : by_initials_;
  }
  [[nodiscard]] const WordMap& map(MapKind kind) const noexcept {
    return kind == MapKind::pinyin ? by_pinyin_ : by_initials_;
  }
  [[nodiscard]] const WordMapBase& base_map(MapKind kind) const noexcept {
    return words_base_.maps[static_cast<int>(kind)];
  }
  // The image key with these bytes.
  [[nodiscard]] std::optional<uint32_t> base_key(MapKind kind, std::string_view key) const;
  // Image keys [first, last) that start with the prefix.
  [[nodiscard]] std::pair<uint32_t, uint32_t> base_prefixed(MapKind kind,
                                                            std::string_view prefix) const;
  [[nodiscard]] std::string_view base_key_text(MapKind kind, uint32_t k) const noexcept;
  // The list of image keys [kfirst, klast) and own entries [ofirst, olast).
  [[nodiscard]] WordList make_list(MapKind kind, uint32_t kfirst, uint32_t klast,
                                   WordMap::Span own) const;
  // Appends the runs of one key present in the image and/or among the own
  // entries (an empty own span for a key only the image has).
  void add_key_runs(MapKind kind, uint32_t k, bool in_base, WordMap::Span own,
                    std::vector<WordList::Run>& runs) const;
  // Appends the image entries [first, last) minus the removed ones.
  void add_base_runs(MapKind kind, uint32_t first, uint32_t last, uint32_t key,
                     std::vector<WordList::Run>& runs) const;
  // True when the word is filed under the key (image and own entries).
  [[nodiscard]] bool files(MapKind kind, std::string_view key, std::string_view word) const;
  // The image key holding an entry.
  [[nodiscard]] uint32_t base_key_index(MapKind kind, uint32_t entry) const noexcept;
  // The derived image entry of a word in a map, if it has one that counts.
  [[nodiscard]] std::optional<uint32_t> base_derived_entry(MapKind kind, uint32_t word) const;
  void remove_base_entry(MapKind kind, uint32_t entry);
  // Drops the image's derived entries of the word when a word list now files
  // it under the same full pinyin (the derivation would not have filed it).
  void drop_derived_listed(std::string_view word, std::string_view pinyin);
  [[nodiscard]] std::string_view entry_code(MapKind kind, const WordRef& ref) const noexcept;

  text::StringArena arena_;
  // Characters of the Basic Multilingual Plane (all but the rarest) are
  // found by their value in direct_chars_, the others through char_ids_.
  static constexpr char32_t kDirectChars = 0x10000;
  std::vector<CharRecord> chars_;
  std::vector<uint32_t> direct_chars_;  // record of each character below kDirectChars
  text::IdTable char_ids_;
  // reading_chars: the readings and their characters, found by bytes.
  std::vector<ReadingRecord> readings_;
  text::IdTable reading_ids_;
  // syllable_keys: every reading and its canonical form, once each.
  std::vector<text::StrRef> syllables_;
  text::IdTable syllable_ids_;
  size_t longest_syllable_ = 0;
  std::vector<WordRecord> words_;
  text::IdTable word_ids_;
  std::vector<PolyphonicRecord> polyphonic_;
  text::IdTable polyphonic_ids_;
  WordMap by_pinyin_;
  WordMap by_initials_;

  // The image under this instance, if any.
  ReadingsBase readings_base_;
  WordsBase words_base_;
  image::ImagePtr keep_readings_;
  image::ImagePtr keep_words_;
  std::vector<uint32_t> removed_[2];
  // Entry ids: those below derived_from_ came from word lists, those from
  // derived_from_ below runtime_from_ were derived, the rest were added at
  // run time.
  uint32_t next_id_ = 0;
  uint32_t derived_from_ = UINT32_MAX;
  uint32_t runtime_from_ = UINT32_MAX;
};

// ---- WordList walks ----

inline WordRef WordList::ref(const Run& run, uint32_t at, uint32_t& key) const {
  WordRef r;
  r.pos = at;
  if (run.base) {
    const WordMapBase& m = data_->base_map(map_);
    while (key + 1 < m.keys.size() && m.key_first(key + 1) <= at) ++key;
    r.key = data_->base_key_text(map_, key);
    r.id = {at, true};
  } else {
    const WordMap::Entry& e = data_->map(map_).sorted_[at];
    r.key = data_->arena_.view(e.key);
    r.id = {e.id, false};
  }
  return r;
}

template <class F>
void WordList::for_each(F&& f) const {
  for (const Run& run : runs_) {
    uint32_t key = run.key;
    if (run.base) {
      const WordMapBase& m = data_->base_map(map_);
      uint32_t key_end = m.key_first(key) + m.key_count(key);
      WordRef r;
      r.key = data_->base_key_text(map_, key);
      for (uint32_t at = run.first; at < run.last; ++at) {
        if (at >= key_end) {
          while (key + 1 < m.keys.size() && m.key_first(key + 1) <= at) ++key;
          key_end = m.key_first(key) + m.key_count(key);
          r.key = data_->base_key_text(map_, key);
        }
        r.pos = at;
        r.id = {at, true};
        f(static_cast<const WordRef&>(r));
      }
    } else {
      walk_own(run, f);
    }
  }
}

template <class Base, class Own>
void WordList::for_each_run(Base&& base, Own&& own) const {
  for (const Run& run : runs_) {
    if (run.base) {
      base(run.first, run.last);
      continue;
    }
    walk_own(run, own);
  }
}

template <class F>
void WordList::walk_own(const Run& run, F& f) const {
  const std::vector<WordMap::Entry>& own = data_->map(map_).sorted_;
  WordRef r;
  text::StrRef last_key{UINT32_MAX, 0};
  for (uint32_t at = run.first; at < run.last; ++at) {
    const WordMap::Entry& e = own[at];
    if (e.key.pos != last_key.pos || e.key.len != last_key.len) {
      last_key = e.key;
      r.key = data_->arena_.view(e.key);
    }
    r.pos = at;
    r.id = {e.id, false};
    f(static_cast<const WordRef&>(r));
  }
}

}  // namespace wubi_pinyin::pinyin
