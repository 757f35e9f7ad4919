#include "engine/word_index.h"

#include <algorithm>

#include "pinyin/byte_sort.h"
#include "text/id_table.h"
#include "text/utf8.h"

namespace wubi_pinyin::engine {

using pinyin::MapKind;

void derive_pinyin(pinyin::PinyinData& data, const std::vector<const wubi::WubiTable*>& tables) {
  using text::IdTable;
  data.begin_derived();
  // The words met so far, by their bytes; the views stay valid while the
  // tables live, which outlasts this call.
  std::vector<std::string_view> seen;
  IdTable seen_ids;
  for (const wubi::WubiTable* table : tables) {
    for (const wubi::WubiTable::Match m : table->all()) {
      if (m.word.empty() || text::is_single_char(m.word)) continue;
      const auto fresh = static_cast<uint32_t>(seen.size());
      if (seen_ids.find_or_insert(text::hash_bytes(m.word), fresh,
                                  [&](uint32_t i) { return seen[i] == m.word; }) != fresh)
        continue;
      seen.push_back(m.word);
      data.register_word(m.word, m.code);
    }
  }
  // Loading ends here: merge the derived words and drop the loading indexes.
  data.compact();
}

namespace {

// The first own pair of every word in the full-pinyin map: positions into
// `own`, one per word, sorted by word.
std::vector<uint32_t> first_own_pairs(const pinyin::PinyinData& data,
                                      std::span<const pinyin::WordMap::Entry> own) {
  const auto word_of = [&](uint32_t i) { return data.text_of(own[i].word()); };
  std::vector<uint32_t> order(own.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  pinyin::detail::sort_ids_by_bytes(order, word_of);
  size_t kept = 0;
  for (size_t i = 0; i < order.size(); ++i)
    if (i == 0 || word_of(order[i]) != word_of(order[i - 1])) order[kept++] = order[i];
  order.resize(kept);
  return order;
}

// True when, under one key, the image entry comes before the own entry:
// the image's listed pairs come first, then the own listed pairs, then the
// derived pairs of both by code (the image's first on equal codes).
bool base_first_in_key(const pinyin::PinyinData& data, uint32_t base_entry,
                       const pinyin::WordMap::Entry& own) {
  if (data.base_is_listed(MapKind::pinyin, base_entry)) return true;
  if (data.own_is_listed(own.id)) return false;
  const pinyin::WordsBase& b = data.base_words();
  return b.strings.get(b.maps[0].code_of(base_entry)) <= data.text_of(own.code());
}

// The words whose image pairs were all or partly removed, sorted, once each.
std::vector<std::string_view> lost_words(const pinyin::PinyinData& data) {
  const pinyin::WordsBase& base = data.base_words();
  std::vector<std::string_view> lost;
  for (const uint32_t e : data.removed(MapKind::pinyin))
    lost.push_back(base.word_text(base.maps[0].word_of(e)));
  std::sort(lost.begin(), lost.end());
  lost.erase(std::unique(lost.begin(), lost.end()), lost.end());
  return lost;
}

// A record of the index as build_word_index keeps it: the word-map entry,
// or for an image entry its position and its word's number.
struct KeptRecord {
  pinyin::WordMap::Entry entry;
  bool in_image = false;
};

// The records of the index for the words of a PinyinData: its own first
// pairs, and over an image the records that change the image's.
struct IndexRecords {
  const pinyin::PinyinData& data;
  std::span<const pinyin::WordMap::Entry> own;
  const pinyin::WordsBase& base;

  [[nodiscard]] static KeptRecord base_record(uint32_t w, uint32_t e) {
    pinyin::WordMap::Entry entry;
    entry.text = w;
    entry.id = e;
    return {entry, true};
  }

  // A record to add on top of the image's for a word whose first pair may
  // have changed (it has own pairs from `own_first` on, or lost image
  // pairs): nothing when the image's record still holds. `new_word` tells
  // whether the image had no record of the word.
  struct Change {
    KeptRecord record;
    bool new_word;
  };
  [[nodiscard]] std::optional<Change> change(std::string_view word,
                                             const pinyin::WordMap::Entry* own_first) const {
    const std::optional<uint32_t> w = base.word_id(word);
    const bool base_indexed = w && (base.flags(*w) & pinyin::WordsBase::kHasIndex) != 0;
    const std::optional<uint32_t> b = w ? data.first_base_entry(MapKind::pinyin, *w) : std::nullopt;
    bool take_base = b.has_value();
    if (b && own_first) {
      // Both have pairs: the earlier key wins, then the order within a key.
      const std::string_view base_key = data.base_key_of(MapKind::pinyin, *b);
      const std::string_view own_key = data.text_of(own_first->key);
      take_base =
          base_key != own_key ? base_key < own_key : base_first_in_key(data, *b, *own_first);
    }
    if (!take_base && !own_first) return std::nullopt;  // no pair left (not expected)
    if (take_base && base_indexed && *b == base.words.get(*w, 3)) return std::nullopt;
    return Change{take_base ? base_record(*w, *b) : KeptRecord{*own_first, false}, !base_indexed};
  }
};

}  // namespace

WordIndex build_word_index(const pinyin::PinyinData& data) {
  WordIndex index;
  const std::span<const pinyin::WordMap::Entry> own = data.own_entries(MapKind::pinyin);
  const pinyin::WordsBase& base = data.base_words();
  index.base_ = base;
  const IndexRecords records{data, own, base};
  const std::vector<uint32_t> firsts = first_own_pairs(data, own);
  if (base.empty()) {
    index.own_.reserve(firsts.size());
    for (const uint32_t i : firsts) index.own_.push_back(own[i]);
    index.own_in_image_.assign(index.own_.size(), false);
    index.size_ = index.own_.size();
    return index;
  }

  // Over an image: the words whose first pair may have changed are those
  // with own pairs and those that lost image pairs; both lists by word.
  const std::vector<std::string_view> lost = lost_words(data);
  index.size_ = base.indexed_words;
  // At most one record per word settled.
  index.own_.reserve(firsts.size() + lost.size());
  index.own_in_image_.reserve(firsts.size() + lost.size());
  const auto settle_word = [&](std::string_view word, const pinyin::WordMap::Entry* own_first) {
    const auto change = records.change(word, own_first);
    if (!change) return;
    index.own_.push_back(change->record.entry);
    index.own_in_image_.push_back(change->record.in_image);
    if (change->new_word) ++index.size_;
  };
  size_t i = 0, j = 0;
  while (i < firsts.size() || j < lost.size()) {
    const std::string_view own_word =
        i < firsts.size() ? data.text_of(own[firsts[i]].word()) : std::string_view{};
    if (i < firsts.size() && (j == lost.size() || own_word <= lost[j])) {
      if (j < lost.size() && own_word == lost[j]) ++j;
      settle_word(own_word, &own[firsts[i]]);
      ++i;
    } else {
      settle_word(lost[j], nullptr);
      ++j;
    }
  }
  index.own_.shrink_to_fit();
  index.own_in_image_.shrink_to_fit();
  return index;
}

WordIndexEntry WordIndex::base_record(const pinyin::WordsBase& base, uint32_t w) noexcept {
  const uint32_t entry = base.words.get(w, 3);
  return {base.word_text(w),
          base.strings.get(base.words.get(w, 4)),
          base.strings.get(base.maps[0].code_of(entry)),
          {entry, true}};
}

WordIndexEntry WordIndex::own_record(const pinyin::PinyinData& data, size_t i) const noexcept {
  const OwnRecord& r = own_[i];
  if (own_in_image_[i]) {
    const pinyin::WordsBase& base = data.base_words();
    return {base.word_text(r.text),
            data.base_key_of(MapKind::pinyin, r.id),
            base.strings.get(base.maps[0].code_of(r.id)),
            {r.id, true}};
  }
  return {data.text_of(r.word()), data.text_of(r.key), data.text_of(r.code()), {r.id, false}};
}

uint32_t WordIndex::base_lower_bound(const pinyin::WordsBase& base,
                                     std::string_view prefix) noexcept {
  return image::partition_point(uint32_t{0}, static_cast<uint32_t>(base.words.size()),
                                [&](uint32_t w) { return base.word_text(w) < prefix; });
}

size_t WordIndex::own_lower_bound(const pinyin::PinyinData& data,
                                  std::string_view prefix) const noexcept {
  return image::partition_point(size_t{0}, own_.size(),
                                [&](size_t i) { return own_word(data, i) < prefix; });
}

std::vector<WordIndexEntry> WordIndex::records(const pinyin::PinyinData& data) const {
  std::vector<WordIndexEntry> all;
  all.reserve(size_);
  for_each_with_prefix(data, {}, [&](const WordIndexEntry& e) {
    all.push_back(e);
    return true;
  });
  return all;
}

}  // namespace wubi_pinyin::engine
