#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core.h"
#include "engine/tuning.h"
#include "text/utf8.h"

namespace wubi_pinyin::engine {

namespace {

using tuning::kExactWords;
using tuning::kInitialsPatterns;
using tuning::kInitialsPrefixPatterns;
using tuning::kPinyinList;
using tuning::kPoolBest;
using tuning::kReadingChars;
using tuning::kSentences;

constexpr std::string_view kSentenceComment = "整句";

// A character of a reading with its sort key.
struct CharItem {
  char32_t c;
  uint32_t rank;   // learned score with the character frequency as base
  uint32_t order;  // place in the reading's list: equal ranks keep it
};

// A word view with its sort keys, computed once before sorting.
struct WordItem {
  pinyin::WordView view;
  bool matches_key;  // completion ordering only: the view's key starts with the typed key
  uint32_t weight;   // the word-entry rank, or the stored weight of the prefix orderings
  uint32_t key_len;
  uint32_t learned;  // learned score with base 0 (prefix orderings only)
  uint32_t order;    // place in the pool: equal items keep it
};

[[nodiscard]] bool char_before(const CharItem& a, const CharItem& b) noexcept {
  if (a.rank != b.rank) return a.rank > b.rank;
  return a.order < b.order;
}

// Word-entry ordering (exact words, exact initials).
[[nodiscard]] bool entry_before(const WordItem& a, const WordItem& b) noexcept {
  if (a.weight != b.weight) return a.weight > b.weight;
  return a.order < b.order;
}

// Completion ordering; with matches_key equal everywhere it is the initials
// ordering.
[[nodiscard]] bool prefix_before(const WordItem& a, const WordItem& b) noexcept {
  if (a.matches_key != b.matches_key) return a.matches_key;
  if (a.weight != b.weight) return a.weight > b.weight;
  if (a.key_len != b.key_len) return a.key_len < b.key_len;
  if (a.learned != b.learned) return a.learned > b.learned;
  return a.order < b.order;
}

// Items of a pool in their final order, sorted only as far as they are read:
// a walk that stops early sorts little of a long pool. Since every ordering
// ends with the place in the pool, this is the order of a stable sort.
template <class T, class Before>
class LazyOrder {
 public:
  LazyOrder(std::vector<T>& items, Before before) : items_(items), before_(before) {}
  [[nodiscard]] size_t size() const noexcept { return items_.size(); }
  // Item i of the order; i must be below size().
  const T& operator[](size_t i) {
    if (i >= sorted_) {
      const size_t upto = std::min(items_.size(), std::max({i + 1, sorted_ * 2, size_t{16}}));
      std::partial_sort(items_.begin() + static_cast<std::ptrdiff_t>(sorted_),
                        items_.begin() + static_cast<std::ptrdiff_t>(upto), items_.end(), before_);
      sorted_ = upto;
    }
    return items_[i];
  }

 private:
  std::vector<T>& items_;
  Before before_;
  size_t sorted_ = 0;
};

}  // namespace

// The Pinyin list for one lookup key, built step by step: literal readings
// first, looser ones after, each step adding what the earlier ones have not
// listed. Lives for one call of Core::pinyin_candidates.
class PinyinListBuilder {
 public:
  PinyinListBuilder(Core& core, std::string_view key, CandidateList& out)
      : core_(core),
        pinyin_(core.pinyin),
        key_(key),
        out_(out),
        base_(out.size()),
        table_(core.active_table()),
        learned_any_(core.freq.size() != 0) {}

  // The emoji comes first and is not one of the taken texts.
  void add_emoji(std::string_view emoji_text) {
    out_.push_back({std::string(emoji_text), std::string(key_)});
  }
  void start_taken() { taken_from_ = out_.size(); }
  [[nodiscard]] size_t count() const noexcept { return out_.size() - base_; }
  [[nodiscard]] bool full() const noexcept { return count() >= kPinyinList; }

  // Characters read as `reading`, by the character ordering; the pinyin
  // they came from is recorded when `covered` is given.
  void add_reading_chars(std::string_view reading, std::optional<std::string_view> covered);
  // Words spelled by the whole key, by the word-entry ordering.
  void add_exact_words();
  // Composed sentences of two characters or more.
  void add_sentences(bool whole);
  // Completions of the key, then of its leading syllables `prefix` (which
  // brings the key's own completions a second time; both copies stay).
  void add_completions(std::string_view prefix);
  // Words whose initials are one of the first patterns.
  void add_initials_words(const std::vector<std::string>& patterns);
  // Words whose initials begin with one of the first two patterns.
  void add_initials_prefixes(const std::vector<std::string>& patterns);

 private:
  // A run of word-map entries to rank.
  struct Source {
    pinyin::WordList list;
    pinyin::MapKind map;
  };
  // A view met by the walk that may belong to the pool: its lead, its place
  // in the walk and where to read it.
  struct Seen {
    uint64_t lead;
    uint32_t place;
    uint32_t source;
    pinyin::WordRef ref;
  };

  // The taken texts are the candidates appended since the emoji; a list
  // holds at most 28 of them, so a scan is cheaper than a hash set.
  [[nodiscard]] bool taken(std::string_view t) const {
    for (size_t i = taken_from_; i < out_.size(); ++i)
      if (out_[i].text == t) return true;
    return false;
  }
  void record(std::string_view t, std::string_view pinyin_text) {
    core_.sentence_pinyin.insert_or_assign(std::string(t), std::string(pinyin_text));
  }
  // Appends a word view unless its text is taken; records its pinyin when
  // `covered` is given.
  void add_view(const pinyin::WordView& v, std::optional<std::string_view> covered) {
    if (taken(v.word)) return;
    out_.push_back({std::string(v.word), std::string(v.code)});
    if (covered) record(v.word, *covered);
  }
  [[nodiscard]] std::string wubi_hint(char32_t c) const {
    const auto code = table_.full_code(c);
    return code ? std::string(*code) : std::string();
  }
  [[nodiscard]] uint32_t weight_of(const Source& src, const pinyin::WordRef& r) {
    return core_.entry_weight(src.map, r);
  }
  // The first `first_n` characters of a reading by the character ordering,
  // into chars_.
  void sort_chars(std::string_view reading, size_t first_n);
  // Word-entry ordering: the learned score with the stored weight as base.
  void entry_items(const Source& src, std::vector<WordItem>& items);
  // The best kPoolBest views of the sources by the completion or initials
  // ordering, sorted, into pool_.
  void best_of(std::span<const Source> sources, bool completion);
  // The walk of best_of: every view whose lead reaches the best kPoolBest
  // leads at its turn goes into seen_. Returns the least of the final best
  // leads.
  [[nodiscard]] uint64_t walk_leads(std::span<const Source> sources, bool completion);

  Core& core_;
  pinyin::PinyinData& pinyin_;
  std::string_view key_;
  CandidateList& out_;
  size_t base_;
  size_t taken_from_ = 0;
  const wubi::WubiTable& table_;
  bool learned_any_;
  std::vector<CharItem> chars_;
  std::vector<WordItem> pool_;
  std::vector<Seen> seen_;
};

void PinyinListBuilder::sort_chars(std::string_view reading, size_t first_n) {
  chars_.clear();
  const pinyin::PinyinData::CharList list = pinyin_.reading_chars(reading);
  chars_.reserve(list.size());
  char buf[4];
  for (size_t i = 0; i < list.size(); ++i) {
    const char32_t c = list[i];
    const std::string_view text(buf, text::encode_utf8(c, buf));
    chars_.push_back({c, core_.freq.rank(core_.char_freq(c), text), static_cast<uint32_t>(i)});
  }
  const size_t n = std::min(first_n, chars_.size());
  std::partial_sort(chars_.begin(), chars_.begin() + static_cast<std::ptrdiff_t>(n), chars_.end(),
                    char_before);
  chars_.resize(n);
}

void PinyinListBuilder::entry_items(const Source& src, std::vector<WordItem>& items) {
  src.list.for_each([&](const pinyin::WordRef& r) {
    const pinyin::WordView v = pinyin_.view(src.map, r);
    const uint32_t w = weight_of(src, r);
    items.push_back(WordItem{v, false, learned_any_ ? core_.freq.rank(w, v.word) : w, 0, 0,
                             static_cast<uint32_t>(items.size())});
  });
}

// The leading part of the completion and initials orderings (key match,
// then weight) is a plain number per view: one walk keeps a heap of the
// best leads, and a view is noted when it reaches the heap's least lead at
// that moment. The least lead only grows, so every view that reaches the
// final one was noted. Runs of image entries are ranked from the stored
// weights alone.
uint64_t PinyinListBuilder::walk_leads(std::span<const Source> sources, bool completion) {
  seen_.clear();
  std::array<uint64_t, kPoolBest> heap{};
  size_t filled = 0;
  const auto greater = std::greater<uint64_t>{};
  const auto reaches = [&](uint64_t l) {
    if (filled < kPoolBest) {
      heap[filled++] = l;
      std::push_heap(heap.begin(), heap.begin() + static_cast<std::ptrdiff_t>(filled), greater);
      return true;
    }
    if (l < heap[0]) return false;
    if (l > heap[0]) {
      std::pop_heap(heap.begin(), heap.end(), greater);
      heap[kPoolBest - 1] = l;
      std::push_heap(heap.begin(), heap.end(), greater);
    }
    return true;
  };
  // The image entries whose keys start with the typed key follow each
  // other: the completion ordering's key rule is a range test.
  const std::pair<uint32_t, uint32_t> matching =
      completion ? pinyin_.base_entries_with_prefix(pinyin::MapKind::pinyin, key_)
                 : std::pair<uint32_t, uint32_t>{0, 0};
  const uint32_t match_first = matching.first, match_last = matching.second;
  uint32_t order = 0;
  for (uint32_t s = 0; s < sources.size(); ++s) {
    const Source& src = sources[s];
    src.list.for_each_run(
        [&](uint32_t first, uint32_t last) {
          core_.word_weights.scan_base(
              src.map, first, last, core_.scheme98, [&](uint32_t e, uint32_t w) {
                const uint32_t place = order++;
                const uint64_t l = (uint64_t{e >= match_first && e < match_last} << 32) | w;
                if (reaches(l)) seen_.push_back({l, place, s, {{}, {e, true}, e}});
              });
        },
        [&](const pinyin::WordRef& r) {
          const uint32_t place = order++;
          const uint64_t l =
              (uint64_t{completion && r.key.starts_with(key_)} << 32) | weight_of(src, r);
          if (reaches(l)) seen_.push_back({l, place, s, r});
        });
  }
  return filled < kPoolBest ? 0 : heap[0];
}

void PinyinListBuilder::best_of(std::span<const Source> sources, bool completion) {
  pool_.clear();
  const uint64_t floor = walk_leads(sources, completion);
  // Only views that reach the final least lead get their full sort keys.
  for (const Seen& v : seen_) {
    if (v.lead < floor) continue;
    const pinyin::MapKind map = sources[v.source].map;
    const pinyin::WordView view =
        pinyin_.view(map, v.ref.id.base ? pinyin_.base_ref(map, v.ref.pos) : v.ref);
    pool_.push_back(WordItem{view, (v.lead >> 32) != 0, static_cast<uint32_t>(v.lead),
                             static_cast<uint32_t>(std::min<size_t>(view.key.size(), UINT32_MAX)),
                             learned_any_ ? core_.freq.rank(0, view.word) : 0, v.place});
  }
  if (pool_.size() > kPoolBest) {
    std::nth_element(pool_.begin(), pool_.begin() + static_cast<std::ptrdiff_t>(kPoolBest),
                     pool_.end(), prefix_before);
    pool_.resize(kPoolBest);
  }
  std::sort(pool_.begin(), pool_.end(), prefix_before);
}

void PinyinListBuilder::add_reading_chars(std::string_view reading,
                                          std::optional<std::string_view> covered) {
  sort_chars(reading, kReadingChars);
  char buf[4];
  for (const CharItem& item : chars_) {
    // Characters of leading syllables stop at the list limit.
    if (!covered && full()) break;
    const std::string_view text(buf, text::encode_utf8(item.c, buf));
    if (taken(text)) continue;
    out_.push_back({std::string(text), wubi_hint(item.c)});
    if (covered) record(text, *covered);
  }
}

void PinyinListBuilder::add_exact_words() {
  const pinyin::WordList words = pinyin_.words_by_pinyin(key_);
  if (words.empty()) return;
  std::vector<WordItem> items;
  items.reserve(words.size());
  entry_items({words, pinyin::MapKind::pinyin}, items);
  const size_t n = std::min(kExactWords, items.size());
  std::partial_sort(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(n), items.end(),
                    entry_before);
  for (size_t i = 0; i < n; ++i) add_view(items[i].view, key_);
}

void PinyinListBuilder::add_sentences(bool whole) {
  if (full()) return;
  for (const auto& [text, covered] : core_.sentence_best(key_, kSentences, whole)) {
    if (full()) break;
    if (text::char_count(text) < 2 || taken(text)) continue;
    out_.push_back({text, std::string(kSentenceComment)});
    record(text, covered);
  }
}

void PinyinListBuilder::add_completions(std::string_view prefix) {
  const std::array<Source, 2> sources = {
      Source{pinyin_.words_with_prefix(key_), pinyin::MapKind::pinyin},
      Source{pinyin_.words_with_prefix(prefix), pinyin::MapKind::pinyin}};
  best_of(sources, true);
  for (const WordItem& item : pool_) {
    if (full()) break;
    add_view(item.view, key_);
  }
}

void PinyinListBuilder::add_initials_words(const std::vector<std::string>& patterns) {
  std::vector<WordItem> items;
  const size_t used = std::min(kInitialsPatterns, patterns.size());
  for (size_t p = 0; p < used; ++p)
    entry_items({pinyin_.words_by_initials(patterns[p]), pinyin::MapKind::initials}, items);
  LazyOrder ordered(items, entry_before);
  for (size_t i = 0; i < ordered.size() && !full(); ++i) add_view(ordered[i].view, std::nullopt);
}

void PinyinListBuilder::add_initials_prefixes(const std::vector<std::string>& patterns) {
  std::array<Source, kInitialsPrefixPatterns> sources{};
  const size_t used = std::min(kInitialsPrefixPatterns, patterns.size());
  for (size_t p = 0; p < used; ++p)
    sources[p] = {pinyin_.initials_with_prefix(patterns[p]), pinyin::MapKind::initials};
  best_of(std::span<const Source>(sources.data(), used), false);
  for (const WordItem& item : pool_) {
    if (full()) break;
    add_view(item.view, std::nullopt);
  }
}

void Core::pinyin_candidates(std::string_view key, std::optional<std::string_view> emoji_text,
                             CandidateList& out) {
  PinyinListBuilder list(*this, key, out);
  if (emoji_text) list.add_emoji(*emoji_text);
  list.start_taken();
  const std::optional<std::vector<std::string_view>> seq = pinyin.greedy_seq(key);
  sentence_pinyin.clear();

  // Literal readings: the key as one syllable, as one word, as a sentence.
  if (pinyin.has_reading(key)) list.add_reading_chars(key, key);
  list.add_exact_words();
  list.add_sentences(seq.has_value());
  // A key that cuts into syllables gets nothing looser.
  if (seq) return;

  // Its leading syllables: their characters when the key is not a
  // reading, and completions.
  const std::string prefix = pinyin.split_longest(key);
  if (!prefix.empty()) {
    if (list.full()) return;
    if (!pinyin.has_reading(key) && pinyin.has_reading(prefix))
      list.add_reading_chars(prefix, std::nullopt);
    list.add_completions(prefix);
  }

  // Initials.
  if (list.full()) return;
  const std::vector<std::string> patterns = pinyin.initials_patterns(key);
  list.add_initials_words(patterns);
  if (list.full() || patterns.empty()) return;
  list.add_initials_prefixes(patterns);
}

}  // namespace wubi_pinyin::engine
