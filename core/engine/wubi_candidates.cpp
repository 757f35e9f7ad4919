#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "engine/core.h"
#include "engine/tuning.h"
#include "text/string_hash.h"
#include "text/utf8.h"

namespace wubi_pinyin::engine {

namespace {

using tuning::kWubiRanked;
using tuning::kWubiWords;

// The readings of the characters of a word that have a non-empty one,
// joined by single spaces.
std::string reading_hint(const pinyin::PinyinData& data, std::string_view word) {
  std::string hint;
  text::for_each_char(word, [&](char32_t c) {
    const auto reading = data.char_reading(c);
    if (!reading || reading->empty()) return;
    if (!hint.empty()) hint.push_back(' ');
    hint.append(*reading);
  });
  return hint;
}

// The ordering puts favourites first, then shorter codes, then the higher
// stored weight plus learned count. Since the code length outranks the
// weight, only the shortest codes that together reach the sorting limit
// can end up among the best entries (favourites aside): one cheap pass
// finds the longest extra code length worth ranking, SIZE_MAX for all.
size_t ranked_extra_length(const wubi::WubiTable::Range& matches, size_t key_size) {
  std::array<size_t, 8> by_length{};
  for (auto it = matches.begin(); it != matches.end(); ++it) {
    const size_t extra = it.code().size() - key_size;
    ++by_length[std::min(extra, by_length.size() - 1)];
  }
  for (size_t n = 0, i = 0; i + 1 < by_length.size(); ++i) {
    n += by_length[i];
    if (n >= kWubiRanked) return i;
  }
  return SIZE_MAX;  // the last bucket keeps all
}

}  // namespace

void Core::wubi_candidates(std::string_view key, std::optional<std::string_view> emoji_text,
                           CandidateList& out) const {
  if (emoji_text) out.push_back({std::string(*emoji_text), std::string(key)});
  const wubi::WubiTable::Range matches = active_table().prefix(key);
  if (matches.empty()) return;
  const size_t cutoff = ranked_extra_length(matches, key.size());
  const bool any_favourites = !favourite_words.empty();

  struct Ranked {
    wubi::WubiTable::Match m;
    bool favourite;
    uint32_t rank;
  };
  std::vector<Ranked> ranked;
  ranked.reserve(std::min(matches.size(), size_t{256}));
  for (auto it = matches.begin(); it != matches.end(); ++it) {
    // Only favourites can reach the list from beyond the cut-off length.
    const bool long_code = it.code().size() - key.size() > cutoff;
    if (long_code && !any_favourites) continue;
    const wubi::WubiTable::Match m = *it;
    const bool favourite = any_favourites && favourite_words.contains(m.word);
    if (!favourite && long_code) continue;
    ranked.push_back({m, favourite, 0});
  }
  // The learned counts, each lookup announced a few entries ahead.
  constexpr size_t kAhead = 8;
  for (size_t i = 0; i < std::min(kAhead, ranked.size()); ++i) freq.prefetch(ranked[i].m.word);
  for (size_t i = 0; i < ranked.size(); ++i) {
    if (i + kAhead < ranked.size()) freq.prefetch(ranked[i + kAhead].m.word);
    ranked[i].rank = freq.rank(ranked[i].m.weight, ranked[i].m.word);
  }
  const auto better = [](const Ranked& a, const Ranked& b) {
    if (a.favourite != b.favourite) return a.favourite;
    if (a.m.code.size() != b.m.code.size()) return a.m.code.size() < b.m.code.size();
    return a.rank > b.rank;
  };
  if (ranked.size() > kWubiRanked) {
    std::nth_element(ranked.begin(), ranked.begin() + kWubiRanked, ranked.end(), better);
    ranked.resize(kWubiRanked);
  }
  std::stable_sort(ranked.begin(), ranked.end(), better);

  // A word filed under several codes is listed once, at its best place.
  std::array<std::string_view, kWubiWords> taken;
  size_t words = 0;
  for (const Ranked& r : ranked) {
    if (words == kWubiWords) break;
    if (std::find(taken.begin(), taken.begin() + words, r.m.word) != taken.begin() + words)
      continue;
    taken[words++] = r.m.word;
    out.push_back({std::string(r.m.word), reading_hint(pinyin, r.m.word)});
  }
}

}  // namespace wubi_pinyin::engine
