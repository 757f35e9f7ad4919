#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core.h"
#include "text/utf8.h"

namespace wubi_pinyin::engine {

namespace {

// Most steps stop adding once the list holds this many candidates.
constexpr size_t kListLimit = 20;
constexpr size_t kExactChars = 12;
constexpr size_t kExactWords = 15;
constexpr size_t kSentences = 3;
constexpr size_t kInitialsPatterns = 16;
constexpr size_t kPrefixPatterns = 2;
// A prefix pool keeps only its best views, sorted.
constexpr size_t kPoolBest = 60;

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

// Pinyin-mode candidates for a lookup key: literal readings first, looser
// ones after, each step adding what the earlier ones have not listed.
void Core::pinyin_candidates(std::string_view key, std::optional<std::string_view> emoji_text,
                             CandidateList& out) {
  const size_t base = out.size();
  // 1. The emoji; it is not one of the taken texts.
  if (emoji_text) out.push_back({std::string(*emoji_text), std::string(key)});
  const size_t taken_from = out.size();
  const auto count = [&] { return out.size() - base; };
  // The taken texts are the candidates appended since the emoji; a list
  // holds at most 28 of them, so a scan is cheaper than a hash set.
  const auto taken = [&](std::string_view t) {
    for (size_t i = taken_from; i < out.size(); ++i)
      if (out[i].text == t) return true;
    return false;
  };
  const auto record = [&](std::string_view t, std::string_view pinyin_text) {
    sentence_pinyin.insert_or_assign(std::string(t), std::string(pinyin_text));
  };
  const wubi::WubiTable& table = active_table();
  const auto wubi_hint = [&](char32_t c) {
    const auto code = table.full_code(c);
    return code ? std::string(*code) : std::string();
  };
  const bool learned_any = freq.size() != 0;

  // Characters of a reading by the character ordering.
  std::vector<CharItem> chars;
  const auto sorted_chars = [&](std::string_view reading, size_t first_n) {
    chars.clear();
    const pinyin::PinyinData::CharList list = pinyin.reading_chars(reading);
    chars.reserve(list.size());
    char buf[4];
    for (size_t i = 0; i < list.size(); ++i) {
      const char32_t c = list[i];
      const std::string_view text(buf, text::encode_utf8(c, buf));
      chars.push_back({c, freq.rank(char_freq(c), text), static_cast<uint32_t>(i)});
    }
    const size_t n = std::min(first_n, chars.size());
    std::partial_sort(chars.begin(), chars.begin() + static_cast<std::ptrdiff_t>(n), chars.end(),
                      char_before);
    chars.resize(n);
  };
  // A run of word-map entries to rank.
  struct Source {
    pinyin::WordList list;
    pinyin::MapKind map;
  };
  const auto weight_of = [&](const Source& src, const pinyin::WordRef& r) {
    return entry_weight(src.map, r);
  };
  // Word-entry ordering: the learned score with the stored weight as base.
  const auto entry_items = [&](const Source& src, std::vector<WordItem>& items) {
    src.list.for_each([&](const pinyin::WordRef& r) {
      const pinyin::WordView v = pinyin.view(src.map, r);
      const uint32_t w = weight_of(src, r);
      items.push_back(WordItem{v, false, learned_any ? freq.rank(w, v.word) : w, 0, 0,
                               static_cast<uint32_t>(items.size())});
    });
  };
  // The best `kPoolBest` views of the pooled sources by the completion or
  // initials ordering, sorted. The leading part of those orderings (key
  // match, then weight) is a plain number per view: one pass finds the
  // smallest such number among the best, and only views that reach it get
  // their full sort keys.
  std::vector<WordItem> pool;
  // A view met by the walk that may belong to the pool: its lead, its place
  // in the walk and where to read it.
  struct Seen {
    uint64_t lead;
    uint32_t place;
    uint32_t source;
    pinyin::WordRef ref;
  };
  std::vector<Seen> seen;
  const auto best_of = [&](std::span<const Source> sources, bool completion) {
    pool.clear();
    seen.clear();
    // One walk keeps a heap of the best leads; a view is noted when it
    // reaches the heap's least lead at that moment. The least lead only
    // grows, so every view that reaches the final one was noted. Runs of
    // image entries are ranked from the stored weights alone.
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
    const auto [match_first, match_last] =
        completion ? pinyin.base_entries_with_prefix(pinyin::MapKind::pinyin, key)
                   : std::pair<uint32_t, uint32_t>{0, 0};
    uint32_t order = 0;
    for (uint32_t s = 0; s < sources.size(); ++s) {
      const Source& src = sources[s];
      src.list.for_each_run(
          [&](uint32_t first, uint32_t last) {
            word_weights.scan_base(src.map, first, last, scheme98, [&](uint32_t e, uint32_t w) {
              const uint32_t place = order++;
              const uint64_t l =
                  (uint64_t{e >= match_first && e < match_last} << 32) | w;
              if (reaches(l)) seen.push_back({l, place, s, {{}, {e, true}, e}});
            });
          },
          [&](const pinyin::WordRef& r) {
            const uint32_t place = order++;
            const uint64_t l =
                (uint64_t{completion && r.key.starts_with(key)} << 32) | weight_of(src, r);
            if (reaches(l)) seen.push_back({l, place, s, r});
          });
    }
    const uint64_t floor = filled < kPoolBest ? 0 : heap[0];
    for (const Seen& v : seen) {
      if (v.lead < floor) continue;
      const pinyin::MapKind map = sources[v.source].map;
      const pinyin::WordView view =
          pinyin.view(map, v.ref.id.base ? pinyin.base_ref(map, v.ref.pos) : v.ref);
      pool.push_back(WordItem{view, (v.lead >> 32) != 0, static_cast<uint32_t>(v.lead),
                              static_cast<uint32_t>(std::min<size_t>(view.key.size(), UINT32_MAX)),
                              learned_any ? freq.rank(0, view.word) : 0, v.place});
    }
    if (pool.size() > kPoolBest) {
      std::nth_element(pool.begin(), pool.begin() + static_cast<std::ptrdiff_t>(kPoolBest),
                       pool.end(), prefix_before);
      pool.resize(kPoolBest);
    }
    std::sort(pool.begin(), pool.end(), prefix_before);
  };

  // 2.
  const std::optional<std::vector<std::string_view>> seq = pinyin.greedy_seq(key);
  sentence_pinyin.clear();

  char buf[4];
  // 3. Exact syllable: characters read as the key.
  if (pinyin.has_reading(key)) {
    sorted_chars(key, kExactChars);
    for (const CharItem& item : chars) {
      const std::string_view text(buf, text::encode_utf8(item.c, buf));
      if (taken(text)) continue;
      out.push_back({std::string(text), wubi_hint(item.c)});
      record(text, key);
    }
  }

  // 4. Exact words: words spelled by the whole key.
  if (const pinyin::WordList words = pinyin.words_by_pinyin(key); !words.empty()) {
    std::vector<WordItem> items;
    items.reserve(words.size());
    entry_items({words, pinyin::MapKind::pinyin}, items);
    const size_t n = std::min(kExactWords, items.size());
    std::partial_sort(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(n), items.end(),
                      entry_before);
    for (size_t i = 0; i < n; ++i) {
      const pinyin::WordView v = items[i].view;
      if (taken(v.word)) continue;
      out.push_back({std::string(v.word), std::string(v.code)});
      record(v.word, key);
    }
  }

  // 5. Composed sentences of two characters or more.
  if (count() < kListLimit) {
    for (const auto& [text, covered] : sentence_best(key, kSentences, seq.has_value())) {
      if (count() >= kListLimit) break;
      if (text::char_count(text) < 2 || taken(text)) continue;
      out.push_back({text, std::string(kSentenceComment)});
      record(text, covered);
    }
  }

  // 6. A key that cuts into syllables gets nothing looser.
  if (seq) return;

  // 7.
  const std::string prefix = pinyin.split_longest(key);
  if (!prefix.empty()) {
    if (count() > kListLimit - 1) return;

    // 8.1 Characters of the leading syllables when the key is not a reading.
    if (!pinyin.has_reading(key) && pinyin.has_reading(prefix)) {
      sorted_chars(prefix, kExactChars);
      for (const CharItem& item : chars) {
        if (count() > kListLimit - 1) break;
        const std::string_view text(buf, text::encode_utf8(item.c, buf));
        if (taken(text)) continue;
        out.push_back({std::string(text), wubi_hint(item.c)});
      }
    }

    // 8.2 Completions of the key, then of its leading syllables (which
    // brings the key's own completions a second time; both copies stay).
    const std::array<Source, 2> sources = {
        Source{pinyin.words_with_prefix(key), pinyin::MapKind::pinyin},
        Source{pinyin.words_with_prefix(prefix), pinyin::MapKind::pinyin}};
    best_of(sources, true);
    for (const WordItem& item : pool) {
      if (count() > kListLimit - 1) break;
      if (taken(item.view.word)) continue;
      out.push_back({std::string(item.view.word), std::string(item.view.code)});
      record(item.view.word, key);
    }
  }

  // 9. Initials.
  if (count() >= kListLimit) return;
  const std::vector<std::string> patterns = pinyin.initials_patterns(key);

  // 9.1 Words whose initials are one of the patterns.
  {
    std::vector<WordItem> items;
    const size_t used = std::min(kInitialsPatterns, patterns.size());
    for (size_t p = 0; p < used; ++p)
      entry_items({pinyin.words_by_initials(patterns[p]), pinyin::MapKind::initials}, items);
    LazyOrder ordered(items, entry_before);
    for (size_t i = 0; i < ordered.size() && count() < kListLimit; ++i) {
      const pinyin::WordView v = ordered[i].view;
      if (taken(v.word)) continue;
      out.push_back({std::string(v.word), std::string(v.code)});
    }
  }

  // 9.2 Words whose initials begin with one of the first two patterns.
  if (count() >= kListLimit || patterns.empty()) return;
  std::array<Source, kPrefixPatterns> sources{};
  const size_t used = std::min(kPrefixPatterns, patterns.size());
  for (size_t p = 0; p < used; ++p)
    sources[p] = {pinyin.initials_with_prefix(patterns[p]), pinyin::MapKind::initials};
  best_of(std::span<const Source>(sources.data(), used), false);
  for (const WordItem& item : pool) {
    if (count() > kListLimit - 1) break;
    if (taken(item.view.word)) continue;
    out.push_back({std::string(item.view.word), std::string(item.view.code)});
  }
}

}  // namespace wubi_pinyin::engine
