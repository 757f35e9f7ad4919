/*
 * Gives the weights that rank entries. A character's frequency comes from the loaded frequency
 * table or, before that is loaded, from its own entry in the active Wubi table. A word's weight
 * comes from the table's entry under its code, then from the pinyin frequencies, then 0.
 * entry_weight goes through word_weights keyed by map, entry and scheme, passing wfreq_of as the
 * computation, and refresh_weights patches or forgets those values for one word and code.
 */
#include "engine/core.h"
#include "engine/tuning.h"
#include "text/utf8.h"

namespace wubi_pinyin::engine {

uint32_t Core::char_freq(char32_t c) const noexcept {
  if (!char_freq_table.empty()) return char_freq_table.find(c).value_or(tuning::kUnlistedCharFreq);
  // Before the frequencies arrive, a character's own entry under its full
  // code stands in for them.
  const wubi::WubiTable& table = active_table();
  const auto code = table.full_code(c);
  // No full code, or no entry for the character itself, gives 0, which is below the
  // kUnlistedCharFreq used once frequencies exist.
  if (!code) return 0;
  char buf[4];
  const std::string_view self(buf, text::encode_utf8(c, buf));
  for (const wubi::WubiTable::Match m : table.by_code(*code))
    if (m.word == self) return m.weight;
  return 0;
}

uint32_t Core::wfreq_of(std::string_view word, std::string_view code) const noexcept {
  return wfreq_in(active_table(), word, code);
}

uint32_t Core::wfreq_in(const wubi::WubiTable& table, std::string_view word,
                        std::string_view code) const noexcept {
  // An empty code skips the table and goes straight to the pinyin frequency.
  if (!code.empty()) {
    for (const wubi::WubiTable::Match m : table.by_code(code))
      if (m.word == word) return m.weight;
  }
  if (const auto f = pinyin.word_freq(word)) return *f;
  return 0;
}

uint32_t Core::entry_weight(pinyin::MapKind map, const pinyin::WordRef& ref) {
  return word_weights.get(map, ref.id, scheme98, [&] {
    const pinyin::WordView v = pinyin.view(map, ref);
    return wfreq_of(v.word, v.code);
  });
}

uint32_t Core::entry_weight(pinyin::MapKind map, pinyin::EntryId id, std::string_view word,
                            std::string_view code) {
  return word_weights.get(map, id, scheme98, [&] { return wfreq_of(word, code); });
}

void Core::refresh_weights(std::string_view word, std::string_view code) {
  using pinyin::MapKind;
  // Image entries of the pair whose image table did not list it take the
  // weight the tables now give.
  const pinyin::WordsBase& base = pinyin.base_words();
  if (const auto w = base.word_id(word)) {
    const auto [first, last] = base.postings_of(*w);
    for (uint32_t p = first; p < last; ++p) {
      const uint32_t posting = base.postings[p];
      const auto map = static_cast<MapKind>(posting >> 31);
      // The top bit of a posting picks the map and the low 31 bits the entry: 0x80000005 is entry
      // 5 of map 1.
      const uint32_t e = posting & 0x7fffffffu;
      if (base.strings.get(base.maps[posting >> 31].code_of(e)) != code) continue;
      // Each scheme is patched from its own table, wubi98 or wubi86, so switching schemes reads
      // the matching weight.
      for (const bool s98 : {false, true})
        if (!word_weights.table_hit(map, e, s98))
          word_weights.patch(map, e, s98, wfreq_in(s98 ? wubi98 : wubi86, word, code));
    }
  }
  // Own entries of the pair are weighed again on their next use.
  for (const MapKind map : {MapKind::pinyin, MapKind::initials})
    for (const pinyin::WordMap::Entry& e : pinyin.own_entries(map))
      if (pinyin.text_of(e.word()) == word && pinyin.text_of(e.code()) == code)
        word_weights.forget_own(e.id);
}

}  // namespace wubi_pinyin::engine
