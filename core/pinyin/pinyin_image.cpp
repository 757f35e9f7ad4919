// Compiled images of the pinyin lexicon: writing an instance's readings and
// words into image sections, and standing an instance on them.
#include <algorithm>
#include <unordered_map>

#include "image/image_format.h"
#include "pinyin/byte_sort.h"
#include "pinyin/pinyin_data.h"
#include "text/utf8.h"

namespace wubi_pinyin::pinyin {

namespace sec = image::section;

namespace {

// Characters below this value are found by direct index in the BMP table; all others go through
// the sorted pair list of kCharReadingsOther.
constexpr size_t kBmp = 0x10000;

// Builds a hash-slot section from one 64-bit hash per record, in record order, so slot contents
// refer to record numbers; the load limit is 50 percent unless a caller passes kLargeIndexLoad.
void put_hash_slots(image::ImageWriter& out, uint32_t id, image::Group group,
                    const std::vector<uint64_t>& hashes, unsigned max_load_percent = 50) {
  out.add_section(id, group, image::build_hash_slots(hashes, max_load_percent));
}

// The word and key indexes are large and mostly asked for what they hold
// (words are filtered first; keys come from the walk or from typed pieces).
constexpr unsigned kLargeIndexLoad = 80;

}  // namespace

// ---- Lookups in the image ----

std::optional<uint32_t> ReadingsBase::reading_id(std::string_view reading) const {
  // The hash only narrows the candidates; each candidate reading is confirmed by comparing the
  // text behind field 0 of its record, so a hash collision cannot return the wrong reading.
  return reading_hash.find(text::hash_bytes(reading),
                           [&](uint32_t r) { return strings.get(readings.get(r, 0)) == reading; });
}

std::optional<uint32_t> ReadingsBase::char_reading_id(char32_t c) const noexcept {
  // Stored values are reading id + 1, so 0 means "no reading"; a stored 5 yields reading id 4.
  uint32_t r1 = 0;
  if (c < kBmp) {
    r1 = char_readings_bmp[c];
  } else {
    // Characters outside the BMP: find_sorted searches the (character, reading id + 1) pairs,
    // which write_readings sorts by character; field 1 holds the reading.
    if (const auto i = char_readings_other.find_sorted(static_cast<uint32_t>(c)))
      r1 = char_readings_other.get(*i, 1);
  }
  // Rejects the absent marker 0 and any value past the reading table, so no out-of-range id is
  // returned.
  if (r1 == 0 || r1 > readings.size()) return std::nullopt;
  return r1 - 1;
}

std::optional<uint32_t> ReadingsBase::polyphonic_id(std::string_view word) const {
  // With no overrides in the image, the word is not even hashed.
  if (polyphonic.empty()) return std::nullopt;
  return polyphonic_hash.find(text::hash_bytes(word), [&](uint32_t p) {
    return strings.get(polyphonic.get(p, 0)) == word;
  });
}

std::optional<uint32_t> WordsBase::word_id(std::string_view word) const {
  if (words.empty()) return std::nullopt;
  const uint64_t hash = text::hash_bytes(word);
  // A shift below 64 means attach_words found a filter of 2^k bits; otherwise the filter test is
  // skipped and only the hash slots decide.
  if (filter_shift < 64) {
    // The top k bits of the hash pick the bit, just as word_filter set it; a clear bit proves the
    // word absent, while a set bit may still be a false positive.
    const uint64_t bit = hash >> filter_shift;
    if (((word_filter[bit / 32] >> (bit % 32)) & 1) == 0) return std::nullopt;
  }
  return word_hash.find(hash, [&](uint32_t w) { return word_text(w) == word; });
}

std::optional<uint32_t> WordsBase::derived_word_id(std::string_view word) const {
  // derived_words counts the words flagged kDerived when the image was written; with none, the
  // derived slots are not searched.
  if (derived_words == 0) return std::nullopt;
  return derived_hash.find(text::hash_bytes(word),
                           [&](uint32_t w) { return word_text(w) == word; });
}

// ---- Standing on an image ----

PinyinData PinyinData::from_image(const image::Image& img) {
  PinyinData d;
  // The views taken below point into these image bytes, which the instance keeps with them.
  d.keep_readings_ = img.bytes();
  ReadingsBase& r = d.readings_base_;
  r.strings = image::StringPool(img.section(sec::kEarlyStrings));
  // Three fields per reading: string offset, first character in kReadingChars, and character
  // count, as write_readings lays them out.
  r.readings = image::RecordArray(img.section(sec::kReadings), 3);
  r.reading_hash = image::HashSlots(img.section(sec::kReadingHash));
  r.chars = image::U32Array(img.section(sec::kReadingChars));
  r.char_readings_bmp = image::U32Array(img.section(sec::kCharReadingsBmp));
  // Two fields per record: the character and its reading id + 1.
  r.char_readings_other = image::RecordArray(img.section(sec::kCharReadingsOther), 2);
  r.syllables = image::U32Array(img.section(sec::kSyllables));
  r.syllable_hash = image::HashSlots(img.section(sec::kSyllableHash));
  r.polyphonic = image::RecordArray(img.section(sec::kPolyphonic), 3);
  r.polyphonic_hash = image::HashSlots(img.section(sec::kPolyphonicHash));
  // The syllables section starts with the longest syllable length, which write_readings writes
  // before the syllable offsets.
  d.longest_syllable_ = r.longest_syllable();
  return d;
}

void PinyinData::attach_words(const image::Image& img) {
  keep_words_ = img.bytes();
  WordsBase& w = words_base_;
  w.strings = image::StringPool(img.section(sec::kLateStrings));
  // Six fields per word, as write_word_sections lays them out: string offset, frequency, flags,
  // index entry, index key offset and first posting.
  w.words = image::RecordArray(img.section(sec::kWords), 6);
  w.word_hash = image::HashSlots(img.section(sec::kWordHash));
  w.postings = image::U32Array(img.section(sec::kPostings));
  w.word_filter = image::U32Array(img.section(sec::kWordFilter));
  // A filter of 2^k bits is read with the top k bits of a hash.
  const size_t bits = w.word_filter.size() * 32;
  // Only a power-of-two filter of at least 32 bits gets a shift: 2^20 bits give k = 20 and
  // filter_shift = 44, matching the bits word_filter set.
  if (bits >= 32 && (bits & (bits - 1)) == 0) {
    uint32_t k = 0;
    while ((size_t{1} << k) < bits) ++k;
    w.filter_shift = 64 - k;
  }
  w.derived_hash = image::HashSlots(img.section(sec::kDerivedWordHash));
  const image::U32Array counts(img.section(sec::kWordCounts));
  // The counts section holds the number of indexed words and then the number of derived words.
  w.indexed_words = counts[0];
  w.derived_words = counts[1];
  // Rows are indexed by map number, 0 for pinyin and 1 for initials, the same numbering
  // write_map_sections uses.
  const uint32_t ids[2][4] = {
      {sec::kPinyinKeys, sec::kPinyinKeyHash, sec::kPinyinEntries, sec::kPinyinWeights},
      {sec::kInitialsKeys, sec::kInitialsKeyHash, sec::kInitialsEntries, sec::kInitialsWeights}};
  for (int m = 0; m < 2; ++m) {
    WordMapBase& map = w.maps[m];
    // Four fields per key: string offset, first entry, number of listed entries and total number
    // of entries.
    map.keys = image::RecordArray(img.section(ids[m][0]), 4);
    map.key_hash = image::HashSlots(img.section(ids[m][1]));
    // Two fields per entry: the word number and the code's string offset.
    map.entries = image::RecordArray(img.section(ids[m][2]), 2);
    const std::string_view weights = img.section(ids[m][3]);
    const size_t n = map.entries.size();
    // Two weights per entry, then a byte per entry.
    if (weights.size() >= n * 9) {
      map.weights = image::U32Array(weights.substr(0, n * 8));
      map.hit_bytes = weights.substr(n * 8, n);
    } else {
      // A short weights section leaves the map with no entries, so no weight is read past the
      // section.
      map.entries = {};
    }
  }
  // Removal lists hold entry numbers of the attached image, so lists from before the attach are
  // dropped.
  removed_[0].clear();
  removed_[1].clear();
}

// ---- Writing images ----

void PinyinData::write_readings(image::ImageWriter& out, image::StringPoolWriter& strings) const {
  const image::Group early = image::Group::early;
  std::vector<uint32_t> records, chars;
  std::vector<uint64_t> hashes;
  for (const ReadingRecord& r : readings_) {
    const std::string_view text = arena_.view(r.text);
    // The three fields from_image reads: string offset, offset of the first character in `chars`,
    // and character count.
    records.insert(records.end(), {strings.add(text), static_cast<uint32_t>(chars.size()),
                                   static_cast<uint32_t>(r.chars.size())});
    for (const char32_t c : r.chars) chars.push_back(static_cast<uint32_t>(c));
    // Hashes are pushed in record order, so each slot refers to its reading's record number.
    hashes.push_back(text::hash_bytes(text));
  }
  out.add_section(sec::kReadings, early, records);
  put_hash_slots(out, sec::kReadingHash, early, hashes);
  out.add_section(sec::kReadingChars, early, chars);

  // The direct table ends at the highest character it holds.
  char32_t top = 0;
  // The table is only as long as the highest BMP character + 1; characters up to U+9FA5 give
  // 0x9FA6 slots instead of 0x10000.
  for (const CharRecord& c : chars_)
    if (c.c < kBmp) top = std::max<char32_t>(top, c.c + 1);
  std::vector<uint32_t> bmp(top, 0);
  std::vector<std::pair<uint32_t, uint32_t>> other;
  for (const CharRecord& c : chars_) {
    // Stored as id + 1 so that 0 marks a character with no reading; char_reading_id subtracts the
    // 1 again.
    const uint32_t r = find_reading(arena_.view(c.reading)) + 1;
    if (c.c < kBmp)
      bmp[c.c] = r;
    else
      other.emplace_back(static_cast<uint32_t>(c.c), r);
  }
  // Sorted by character so that char_reading_id can search the flat pairs with find_sorted.
  std::sort(other.begin(), other.end());
  std::vector<uint32_t> flat;
  for (const auto& [c, r] : other) flat.insert(flat.end(), {c, r});
  out.add_section(sec::kCharReadingsBmp, early, bmp);
  out.add_section(sec::kCharReadingsOther, early, flat);

  // The longest syllable length comes first, followed by one string offset per syllable.
  std::vector<uint32_t> syllables{static_cast<uint32_t>(longest_syllable_)};
  hashes.clear();
  for (const text::StrRef s : syllables_) {
    syllables.push_back(strings.add(arena_.view(s)));
    hashes.push_back(text::hash_bytes(arena_.view(s)));
  }
  out.add_section(sec::kSyllables, early, syllables);
  put_hash_slots(out, sec::kSyllableHash, early, hashes);

  records.clear();
  hashes.clear();
  for (const PolyphonicRecord& p : polyphonic_) {
    records.insert(records.end(),
                   {strings.add(arena_.view(p.word)), strings.add(arena_.view(p.pinyin)),
                    strings.add(arena_.view(p.initials))});
    // Overrides are hashed by their word alone, since polyphonic_id looks them up by word.
    hashes.push_back(text::hash_bytes(arena_.view(p.word)));
  }
  out.add_section(sec::kPolyphonic, early, records);
  put_hash_slots(out, sec::kPolyphonicHash, early, hashes);
}

namespace {

// About 16 bits a word, one per hash: one absent word in 16 passes.
std::vector<uint32_t> word_filter(const std::vector<uint64_t>& hashes) {
  // Picks the smallest k of at least 5 with 2^k ≥ 16 × word count; 100000 words give k = 21, that
  // is 2097152 bits in 65536 words.
  uint32_t k = 5;
  while ((uint64_t{1} << k) < uint64_t{16} * hashes.size()) ++k;
  std::vector<uint32_t> filter((size_t{1} << k) / 32, 0);
  for (const uint64_t h : hashes) {
    // The top k bits choose the bit, the same bits word_id tests through filter_shift = 64 − k.
    const uint64_t bit = h >> (64 - k);
    filter[bit / 32] |= uint32_t{1} << (bit % 32);
  }
  return filter;
}

// Open-addressing slots (low hash bits, word number + 1) of the derived
// words, at most half full.
std::vector<uint32_t> derived_word_slots(const std::vector<uint64_t>& hashes,
                                         const std::vector<uint32_t>& derived_ids) {
  // The slot count is a power of two, at least 16 and at least twice the derived word count, so
  // the mask wraps probing and empty slots remain; 20 derived words give 64 slots.
  size_t slots = 16;
  while (slots < derived_ids.size() * 2) slots *= 2;
  // Two values per slot: the low 32 hash bits and the word number + 1; a zero second value marks
  // an empty slot.
  std::vector<uint32_t> derived(slots * 2, 0);
  for (const uint32_t id : derived_ids) {
    const auto h = static_cast<uint32_t>(hashes[id]);
    size_t i = h & (slots - 1);
    while (derived[2 * i + 1] != 0) i = (i + 1) & (slots - 1);
    derived[2 * i] = h;
    derived[2 * i + 1] = id + 1;
  }
  return derived;
}

}  // namespace

// The words of an image being written, numbered in byte order.
struct PinyinData::ImageWords {
  // Per word: frequency, flags, index record and postings.
  struct WordInfo {
    uint32_t freq = 0;
    // Bits kHasFreq, kHasIndex and kDerived, set by write_words and write_map_sections.
    uint32_t flags = 0;
    // The pinyin-map entry number of the word's first entry in key order, and that key's string
    // offset.
    uint32_t index_entry = 0;
    uint32_t index_key = 0;
    std::vector<uint32_t> postings;
  };

  std::vector<std::string_view> words;  // in the order they were met
  // order[n] is the index in `words` of word number n.
  std::vector<uint32_t> order;          // word numbers to places in `words`
  std::unordered_map<std::string_view, uint32_t> number;
  std::vector<WordInfo> info;  // by word number

  // Numbers the words met, sorted by their bytes.
  void number_words() {
    order.resize(words.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    // A word's number is its rank in byte order, independent of the order in which it was met.
    detail::sort_ids_by_bytes(order, [&](uint32_t i) { return words[i]; });
    number.reserve(words.size());
    for (uint32_t i = 0; i < order.size(); ++i) number.emplace(words[order[i]], i);
    info.resize(words.size());
  }
  // number.at throws std::out_of_range for a word that collect_image_words did not gather.
  [[nodiscard]] WordInfo& of(std::string_view word) { return info[number.at(word)]; }
};

void PinyinData::write_words(image::ImageWriter& out, image::StringPoolWriter& strings,
                             const WeighFn& weigh) const {
  ImageWords table;
  // Every word is numbered before the maps are written, so map rows can refer to words by number.
  collect_image_words(table.words);
  table.number_words();
  for (const WordRecord& r : words_) {
    ImageWords::WordInfo& w = table.of(arena_.view(r.word));
    w.freq = r.freq;
    w.flags |= WordsBase::kHasFreq;
  }
  // Both maps must be written before write_word_sections, because they fill the postings, index
  // fields and derived flags in table.info.
  write_map_sections(out, strings, weigh, MapKind::pinyin, table);
  write_map_sections(out, strings, weigh, MapKind::initials, table);
  write_word_sections(out, strings, table);
}

void PinyinData::collect_image_words(std::vector<std::string_view>& words) const {
  // Every word of either map and every word with a frequency, once each.
  std::unordered_map<std::string_view, uint32_t> seen;
  const auto note = [&](std::string_view w) {
    if (seen.emplace(w, 0).second) words.push_back(w);
  };
  for (const MapKind map : {MapKind::pinyin, MapKind::initials})
    for (const WordMap::Entry& e : own_entries(map)) note(arena_.view(e.word()));
  for (const WordRecord& r : words_) note(arena_.view(r.word));
}

void PinyinData::write_map_sections(image::ImageWriter& out, image::StringPoolWriter& strings,
                                    const WeighFn& weigh, MapKind map, ImageWords& table) const {
  const std::span<const WordMap::Entry> entries = own_entries(map);
  const uint32_t m = map == MapKind::pinyin ? 0 : 1;
  std::vector<uint32_t> keys, rows, weights_86, weights_98;
  std::string hits;
  std::vector<uint64_t> key_hashes;
  // Own entries are in key order, so each key's entries lie next to each other.
  for (uint32_t i = 0; i < entries.size();) {
    // One key's run: its listed entries, then its derived ones.
    const WordMap::Entry& head = entries[i];
    uint32_t end = i + 1;
    // Equal keys are detected by their arena reference (position and length), as walk_own also
    // does.
    while (end < entries.size() && entries[end].key.pos == head.key.pos &&
           entries[end].key.len == head.key.len)
      ++end;
    uint32_t listed = i;
    while (listed < end && entries[listed].id < derived_from_) ++listed;
    const std::string_view key = arena_.view(head.key);
    const uint32_t key_offset = strings.add(key);
    // For a key whose entries are 10 to 14, with 3 of them listed, the record is {offset, 10, 3,
    // 5}.
    keys.insert(keys.end(), {key_offset, i, listed - i, end - i});
    key_hashes.push_back(text::hash_bytes(key));
    for (uint32_t e = i; e < end; ++e) {
      const std::string_view word = arena_.view(entries[e].word());
      const std::string_view code = arena_.view(entries[e].code());
      const uint32_t number = table.number.at(word);
      ImageWords::WordInfo& w = table.info[number];
      rows.insert(rows.end(), {number, strings.add(code)});
      // Bit 31 holds the map number and the low bits hold the entry number within that map.
      w.postings.push_back((m << 31) | e);
      if (map == MapKind::pinyin) {
        // The word index keeps the first entry of a word in key order.
        if ((w.flags & WordsBase::kHasIndex) == 0) {
          w.flags |= WordsBase::kHasIndex;
          w.index_entry = e;
          w.index_key = key_offset;
        }
        // A word is flagged derived when any of its pinyin entries lies past its key's listed
        // entries.
        if (e >= listed) w.flags |= WordsBase::kDerived;
      }
      const EntryWeight weight = weigh(word, code);
      weights_86.push_back(weight.w86);
      weights_98.push_back(weight.w98);
      // Bit 0 is set when the 86 table lists the pair, bit 1 when the 98 table does.
      hits.push_back(static_cast<char>((weight.hit86 ? 1 : 0) | (weight.hit98 ? 2 : 0)));
    }
    i = end;
  }
  std::string weights;
  // All 86 weights, then all 98 weights, then the hit bytes: the 9-bytes-per-entry layout that
  // attach_words checks.
  for (const uint32_t w : weights_86) image::put_u32(weights, w);
  for (const uint32_t w : weights_98) image::put_u32(weights, w);
  weights += hits;
  const image::Group late = image::Group::late;
  const uint32_t ids[2][4] = {
      {sec::kPinyinKeys, sec::kPinyinKeyHash, sec::kPinyinEntries, sec::kPinyinWeights},
      {sec::kInitialsKeys, sec::kInitialsKeyHash, sec::kInitialsEntries, sec::kInitialsWeights}};
  out.add_section(ids[m][0], late, keys);
  put_hash_slots(out, ids[m][1], late, key_hashes, kLargeIndexLoad);
  out.add_section(ids[m][2], late, rows);
  out.add_section(ids[m][3], late, weights);
}

void PinyinData::write_word_sections(image::ImageWriter& out, image::StringPoolWriter& strings,
                                     const ImageWords& table) const {
  const image::Group late = image::Group::late;
  std::vector<uint32_t> records, postings;
  std::vector<uint64_t> hashes;
  std::vector<uint32_t> derived_ids;
  uint32_t indexed = 0;
  // Records go out by word number, so image word id i is the number used in map rows and postings.
  for (uint32_t i = 0; i < table.order.size(); ++i) {
    const std::string_view word = table.words[table.order[i]];
    const ImageWords::WordInfo& w = table.info[i];
    records.insert(records.end(), {strings.add(word), w.freq, w.flags, w.index_entry, w.index_key,
                                   static_cast<uint32_t>(postings.size())});
    postings.insert(postings.end(), w.postings.begin(), w.postings.end());
    hashes.push_back(text::hash_bytes(word));
    if ((w.flags & WordsBase::kHasIndex) != 0) ++indexed;
    if ((w.flags & WordsBase::kDerived) != 0) derived_ids.push_back(i);
  }
  out.add_section(sec::kWords, late, records);
  put_hash_slots(out, sec::kWordHash, late, hashes, kLargeIndexLoad);
  out.add_section(sec::kPostings, late, postings);
  // The filter and the derived slots are built from the same hashes as kWordHash, so word_id and
  // derived_word_id agree with the hash slots.
  out.add_section(sec::kWordFilter, late, word_filter(hashes));
  out.add_section(sec::kDerivedWordHash, late, derived_word_slots(hashes, derived_ids));
  // attach_words reads these back as indexed_words and derived_words.
  const std::vector<uint32_t> counts{indexed, static_cast<uint32_t>(derived_ids.size())};
  out.add_section(sec::kWordCounts, late, counts);
}

}  // namespace wubi_pinyin::pinyin
