// Word-map lookups: the entries of an image and those filed since, walked as
// one list (see word_list.h).
//
// A key's entries, in order: the image's word-list entries, the own entries
// of the word lists read since (ids below derived_from_), the derived words
// of the image and the own derived words merged by code (the derivation
// walks the Wubi tables by ascending code and meets the image's tables
// before the user's words under one code), then the run-time additions.
#include <algorithm>

#include "pinyin/pinyin_data.h"

namespace wubi_pinyin::pinyin {

namespace {

// Appends a run, joining it to the last one when they continue each other.
void push_run(std::vector<WordList::Run>& runs, bool base, uint32_t first, uint32_t last,
              uint32_t key) {
  // An empty or reversed range adds nothing, so the callers can push spans that may be empty
  // without checking them first; this also means no run in a list is ever empty.
  if (first >= last) return;
  // Runs are joined only when they come from the same source and the new run starts where the last
  // one ends. For example, (base, 3, 5) followed by (base, 5, 8) becomes (base, 3, 8). The joined
  // run keeps the earlier key, which is still the key of its `first`.
  if (!runs.empty() && runs.back().base == base && runs.back().last == first) {
    runs.back().last = last;
    return;
  }
  runs.push_back({base, first, last, key});
}

}  // namespace

// ---- Image keys ----

std::string_view PinyinData::base_key_text(MapKind kind, uint32_t k) const noexcept {
  return words_base_.strings.get(base_map(kind).keys.get(k, 0));
}

// Returns the image key's number, or nothing if the image has no such key. An image with no keys
// of this map finds nothing, without touching the hash table.
std::optional<uint32_t> PinyinData::base_key(MapKind kind, std::string_view key) const {
  const WordMapBase& m = base_map(kind);
  if (m.keys.empty()) return std::nullopt;
  // The hash only narrows the search; each candidate's text is compared, so colliding keys are
  // never mistaken for the key asked for.
  return m.key_hash.find(text::hash_bytes(key),
                         [&](uint32_t k) { return base_key_text(kind, k) == key; });
}

std::pair<uint32_t, uint32_t> PinyinData::base_prefixed(MapKind kind,
                                                        std::string_view prefix) const {
  const auto n = static_cast<uint32_t>(base_map(kind).keys.size());
  // Image keys are in byte order. Every key that starts with the prefix sorts at or after the
  // prefix, so the first such key is the first one not less than it.
  const uint32_t first = image::partition_point(
      uint32_t{0}, n, [&](uint32_t k) { return base_key_text(kind, k) < prefix; });
  // From `first` on, the keys that start with the prefix form one block. For example, with keys
  // "zai", "zha", "zhang", "zi" and prefix "zh", the result is [1, 3).
  const uint32_t end = image::partition_point(
      first, n, [&](uint32_t k) { return base_key_text(kind, k).starts_with(prefix); });
  return {first, end};
}

std::pair<uint32_t, uint32_t> PinyinData::base_entries_with_prefix(MapKind kind,
                                                                   std::string_view prefix) const {
  const auto [k1, k2] = base_prefixed(kind, prefix);
  if (k1 >= k2) return {0, 0};
  const WordMapBase& m = base_map(kind);
  // The entries of consecutive keys lie next to each other, so the span runs from the first key's
  // first entry to the end of the last key's entries.
  return {m.key_first(k1), m.key_first(k2 - 1) + m.key_count(k2 - 1)};
}

// ---- Building lists ----

void PinyinData::add_base_runs(MapKind kind, uint32_t first, uint32_t last, uint32_t key,
                               std::vector<WordList::Run>& runs) const {
  // removed_ is kept sorted and free of duplicates by remove_base_entry, so both searching and
  // stepping through it in order work.
  const std::vector<uint32_t>& gone = removed_[static_cast<int>(kind)];
  auto it = std::lower_bound(gone.begin(), gone.end(), first);
  const WordMapBase& m = base_map(kind);
  while (first < last) {
    // The current run ends at the next removed entry inside the range, or at `last`. For example,
    // with [10, 15) and removed {12, 13}, the runs are [10, 12) and [14, 15).
    const uint32_t stop = (it != gone.end() && *it < last) ? *it : last;
    if (first < stop) {
      // The key of `first`: entries of later keys follow, so walk on from
      // the given one.
      while (key + 1 < m.keys.size() && m.key_first(key + 1) <= first) ++key;
      push_run(runs, true, first, stop, key);
    }
    // The removed entry itself is stepped over, and so is its place in `gone`.
    if (stop == last) break;
    first = stop + 1;
    ++it;
  }
}

void PinyinData::add_key_runs(MapKind kind, uint32_t k, bool in_base, WordMap::Span own,
                              std::vector<WordList::Run>& runs) const {
  // Own positions index the settled run. The spans passed in come from equal, prefixed or all,
  // which settle the map first.
  const std::vector<WordMap::Entry>& mine = map(kind).sorted_;
  if (!in_base) {
    // A key only the own map has gets one run. Its key field is 0 because own runs have no image
    // key.
    push_run(runs, false, own.first, own.last, 0);
    return;
  }
  const WordMapBase& m = base_map(kind);
  const uint32_t first = m.key_first(k);
  // An image key's entries are its word-list entries (the first key_lists of them) followed by its
  // derived words, up to key_count.
  const uint32_t lists_end = first + m.key_lists(k);
  const uint32_t end = first + m.key_count(k);
  // The own entries of the key fall into the three kinds in filing order.
  uint32_t listed_end = own.first;
  while (listed_end < own.last && mine[listed_end].id < derived_from_) ++listed_end;
  uint32_t derived_end = listed_end;
  while (derived_end < own.last && mine[derived_end].id < runtime_from_) ++derived_end;

  // Image word-list entries come first, then the own word-list entries, as the list order
  // requires.
  add_base_runs(kind, first, lists_end, k, runs);
  push_run(runs, false, own.first, listed_end, 0);
  // Derived words of both sources by code; on equal codes the image's first.
  uint32_t b = lists_end;
  uint32_t o = listed_end;
  const std::vector<uint32_t>& gone = removed_[static_cast<int>(kind)];
  while (b < end || o < derived_end) {
    // Removed image entries are skipped one at a time, and they never decide which side comes
    // next.
    if (b < end && std::binary_search(gone.begin(), gone.end(), b)) {
      ++b;
      continue;
    }
    // Both sides are already ascending by code, so a two-way merge keeps that order. For example,
    // image codes "aa", "ac" and own code "ab" give aa, ab, ac. Because the test is <=, the image
    // entry wins on an equal code.
    const bool take_base = o == derived_end || (b < end && words_base_.strings.get(m.code_of(b)) <=
                                                               arena_.view(mine[o].code()));
    if (take_base) {
      // The merge pushes runs of one entry each; push_run joins the ones that follow each other
      // into longer runs.
      push_run(runs, true, b, b + 1, k);
      ++b;
    } else {
      push_run(runs, false, o, o + 1, 0);
      ++o;
    }
  }
  // The run-time additions close the key.
  push_run(runs, false, derived_end, own.last, 0);
}

WordList PinyinData::make_list(MapKind kind, uint32_t kfirst, uint32_t klast,
                               WordMap::Span own) const {
  WordList list;
  list.data_ = this;
  list.map_ = kind;
  std::vector<WordList::Run>& runs = list.runs_;
  const WordMapBase& m = base_map(kind);
  const std::vector<WordMap::Entry>& mine = map(kind).sorted_;
  // Adds every live image entry of keys [k1, k2). Passing k1 lets add_base_runs find each run's
  // key by walking forward.
  const auto base_span = [&](uint32_t k1, uint32_t k2) {
    if (k1 >= k2) return;
    add_base_runs(kind, m.key_first(k1), m.key_first(k2 - 1) + m.key_count(k2 - 1), k1, runs);
  };
  uint32_t k = kfirst;
  uint32_t o = own.first;
  while (o < own.last) {
    // The own entries are walked one key at a time; group_end is where this key's entries end.
    const uint32_t group_end = map(kind).key_end(o, own.last);
    const std::string_view key = arena_.view(mine[o].key);
    // The image keys before this one, in one go.
    const uint32_t before =
        image::partition_point(k, klast, [&](uint32_t b) { return base_key_text(kind, b) < key; });
    base_span(k, before);
    k = before;
    // A key held by both sources goes through add_key_runs, so its entries are merged in the
    // documented order.
    const bool shared = k < klast && base_key_text(kind, k) == key;
    add_key_runs(kind, k, shared, {o, group_end}, runs);
    if (shared) ++k;
    o = group_end;
  }
  // Whatever image keys are left after the last own key.
  base_span(k, klast);
  for (const WordList::Run& r : runs) list.size_ += r.last - r.first;
  return list;
}

// ---- Lookups ----

WordList PinyinData::words_by_pinyin(std::string_view key) const {
  const auto k = base_key(MapKind::pinyin, key);
  // When the image lacks the key, the image range is the empty [0, 0).
  return make_list(MapKind::pinyin, k ? *k : 0, k ? *k + 1 : 0, by_pinyin_.equal(arena_, key));
}

WordList PinyinData::words_by_initials(std::string_view key) const {
  const auto k = base_key(MapKind::initials, key);
  return make_list(MapKind::initials, k ? *k : 0, k ? *k + 1 : 0, by_initials_.equal(arena_, key));
}

WordList PinyinData::words_with_prefix(std::string_view prefix) const {
  // Returning early matters because an empty prefix would otherwise match every key.
  if (prefix.empty()) return {};
  const auto [k1, k2] = base_prefixed(MapKind::pinyin, prefix);
  return make_list(MapKind::pinyin, k1, k2, by_pinyin_.prefixed(arena_, prefix));
}

WordList PinyinData::initials_with_prefix(std::string_view prefix) const {
  if (prefix.empty()) return {};
  const auto [k1, k2] = base_prefixed(MapKind::initials, prefix);
  return make_list(MapKind::initials, k1, k2, by_initials_.prefixed(arena_, prefix));
}

WordList PinyinData::all_words_by_pinyin() const {
  return make_list(MapKind::pinyin, 0, static_cast<uint32_t>(base_map(MapKind::pinyin).keys.size()),
                   by_pinyin_.all(arena_));
}

WordList PinyinData::all_words_by_initials() const {
  return make_list(MapKind::initials, 0,
                   static_cast<uint32_t>(base_map(MapKind::initials).keys.size()),
                   by_initials_.all(arena_));
}

bool PinyinData::any_word_with_prefix(std::string_view prefix) const {
  if (prefix.empty()) return false;
  const WordMap::Span own = by_pinyin_.prefixed(arena_, prefix);
  // Own entries are checked first because only removals can hide image entries and none hide own
  // entries.
  if (own.first < own.last) return true;
  const auto [k1, k2] = base_prefixed(MapKind::pinyin, prefix);
  if (k1 == k2) return false;
  // Keys whose every entry was removed still exist in the image.
  return !make_list(MapKind::pinyin, k1, k2, {}).empty();
}

WordView PinyinData::view(MapKind kind, const WordRef& ref) const noexcept {
  // An image reference reads its word and code from the image at pos; an own reference reads them
  // from the settled own entry at pos.
  if (ref.id.base) {
    const WordMapBase& m = base_map(kind);
    return {ref.key, words_base_.word_text(m.word_of(ref.pos)),
            words_base_.strings.get(m.code_of(ref.pos))};
  }
  const WordMap::Entry& e = map(kind).sorted_[ref.pos];
  return {ref.key, arena_.view(e.word()), arena_.view(e.code())};
}

std::span<const WordMap::Entry> PinyinData::own_entries(MapKind kind) const {
  const WordMap& m = map(kind);
  // Settling first means the returned span covers every addition made so far.
  m.settle(arena_);
  return m.sorted_;
}

// ---- Checks against the image ----

bool PinyinData::files(MapKind kind, std::string_view key, std::string_view word) const {
  // The own map is asked first; after that, the image key's entries are scanned one by one,
  // skipping removed ones.
  if (map(kind).files(arena_, key, word)) return true;
  const auto k = base_key(kind, key);
  if (!k) return false;
  const auto w = words_base_.word_id(word);
  // A word missing from the image's word table cannot be filed in the image.
  if (!w) return false;
  const WordMapBase& m = base_map(kind);
  const std::vector<uint32_t>& gone = removed_[static_cast<int>(kind)];
  const uint32_t first = m.key_first(*k);
  const uint32_t end = first + m.key_count(*k);
  for (uint32_t e = first; e < end; ++e)
    if (m.word_of(e) == *w && !std::binary_search(gone.begin(), gone.end(), e)) return true;
  return false;
}

uint32_t PinyinData::base_key_index(MapKind kind, uint32_t entry) const noexcept {
  // The last key that starts at or before the entry.
  const WordMapBase& m = base_map(kind);
  // key_first rises with the key number, so `after` counts the keys that start at or before the
  // entry. For example, with starts {0, 3, 7} and entry 5, after is 2 and the key is 1.
  const uint32_t after =
      image::partition_point(uint32_t{0}, static_cast<uint32_t>(m.keys.size()),
                             [&](uint32_t k) { return m.key_first(k) <= entry; });
  return after == 0 ? 0 : after - 1;
}

std::string_view PinyinData::base_key_of(MapKind kind, uint32_t entry) const noexcept {
  return base_key_text(kind, base_key_index(kind, entry));
}

bool PinyinData::base_is_listed(MapKind kind, uint32_t entry) const noexcept {
  const WordMapBase& m = base_map(kind);
  const uint32_t k = base_key_index(kind, entry);
  // The entry counts as listed if it falls in its key's word-list part rather than its derived
  // part.
  return entry < m.key_first(k) + m.key_lists(k);
}

template <class Accept>
std::optional<uint32_t> PinyinData::first_live_base_entry(MapKind kind, uint32_t word,
                                                          Accept accept) const {
  const std::vector<uint32_t>& gone = removed_[static_cast<int>(kind)];
  const auto [first, last] = words_base_.postings_of(word);
  for (uint32_t p = first; p < last; ++p) {
    const uint32_t posting = words_base_.postings[p];
    // A posting carries the map kind in its top bit and the entry position in the low 31 bits;
    // postings for the other map are skipped.
    if ((posting >> 31) != static_cast<uint32_t>(kind)) continue;
    const uint32_t e = posting & 0x7fffffffu;
    // Returns the first posting that passes `accept` and is not removed.
    if (accept(e) && !std::binary_search(gone.begin(), gone.end(), e)) return e;
  }
  return std::nullopt;
}

std::optional<uint32_t> PinyinData::first_base_entry(MapKind kind, uint32_t word) const {
  return first_live_base_entry(kind, word, [&](uint32_t e) { return e < base_map(kind).size(); });
}

std::optional<uint32_t> PinyinData::base_derived_entry(MapKind kind, uint32_t word) const {
  const WordMapBase& m = base_map(kind);
  return first_live_base_entry(kind, word, [&](uint32_t e) {
    const uint32_t k = base_key_index(kind, e);
    // Only entries in the derived part of their key are accepted.
    return e >= m.key_first(k) + m.key_lists(k) && e < m.key_first(k) + m.key_count(k);
  });
}

void PinyinData::remove_base_entry(MapKind kind, uint32_t entry) {
  std::vector<uint32_t>& gone = removed_[static_cast<int>(kind)];
  const auto at = std::lower_bound(gone.begin(), gone.end(), entry);
  // Inserting in place keeps removed_ sorted and without duplicates, so removing an entry a second
  // time changes nothing.
  if (at == gone.end() || *at != entry) gone.insert(at, entry);
}

void PinyinData::drop_derived_listed(std::string_view word, std::string_view pinyin) {
  const auto w = words_base_.derived_word_id(word);
  if (!w) return;
  const auto entry = base_derived_entry(MapKind::pinyin, *w);
  if (!entry) return;
  // Only a listing under the very pinyin the word was derived under makes
  // the derivation skip it.
  if (base_key_of(MapKind::pinyin, *entry) != pinyin) return;
  remove_base_entry(MapKind::pinyin, *entry);
  // The initials entry is removed without checking its key, so it is the word's first live derived
  // entry in that map.
  if (const auto e = base_derived_entry(MapKind::initials, *w))
    remove_base_entry(MapKind::initials, *e);
}

// ---- WordList ----

WordView WordList::operator[](size_t i) const {
  for (const Run& run : runs_) {
    const size_t n = run.last - run.first;
    if (i < n) {
      // ref takes the key by non-const reference, so a copy is needed because `run` is const.
      uint32_t key = run.key;
      return data_->view(map_, ref(run, run.first + static_cast<uint32_t>(i), key));
    }
    i -= n;
  }
  // An index past the end gives an empty view.
  return {};
}

WordList::iterator WordList::begin() const {
  // For an empty list this returns {this, 0, 0}, which is the same as end().
  return {this, 0, runs_.empty() ? 0 : runs_[0].first};
}

WordView WordList::iterator::operator*() const {
  const Run& run = list_->runs_[run_];
  uint32_t key = run.key;
  return list_->data_->view(list_->map_, list_->ref(run, static_cast<uint32_t>(at_), key));
}

WordList::iterator& WordList::iterator::operator++() {
  ++at_;
  if (at_ >= list_->runs_[run_].last) {
    ++run_;
    // Past the last run, at_ is set to 0 so the iterator compares equal to end(). Runs are never
    // empty, so each run's `first` is a valid place to stand.
    at_ = run_ < list_->runs_.size() ? list_->runs_[run_].first : 0;
  }
  return *this;
}

}  // namespace wubi_pinyin::pinyin
