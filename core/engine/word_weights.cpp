/*
 * Keeps the image's per-map weights, a bitset plus map of user patches over them, and lazily
 * computed weights of own entries; reset drops all patches and own weights, so patches made before
 * it are lost.
 */
#include "engine/word_weights.h"

namespace wubi_pinyin::engine {

void WordWeights::reset(const pinyin::PinyinData& data) {
  const pinyin::WordsBase& b = data.base_words();
  for (int m = 0; m < 2; ++m) {
    base_[m] = b.maps[m];
    patched_[m].clear();
  }
  patches_.clear();
  own_.clear();
}

void WordWeights::patch(pinyin::MapKind map, uint32_t entry, bool scheme98, uint32_t weight) {
  const int m = static_cast<int>(map);
  if (entry >= base_[m].size()) return;
  // The bitset is allocated on the first patch only, one bit per image entry rounded up to whole
  // words: 130 entries give (130 + 63) / 64 = 3 words.
  if (patched_[m].empty()) patched_[m].assign((base_[m].size() + 63) / 64, 0);
  patched_[m][entry / 64] |= uint64_t{1} << (entry % 64);
  patches_[patch_key(map, entry, scheme98)] = weight;
}

void WordWeights::forget_own(uint32_t id) noexcept {
  // Clears slot 2·id (the 86 weight) and 2·id + 1 (the 98 weight); slots beyond own_ were never
  // computed and are skipped.
  for (size_t slot = 2 * size_t{id}; slot < 2 * size_t{id} + 2 && slot < own_.size(); ++slot)
    own_[slot] = kUnknown;
}

}  // namespace wubi_pinyin::engine
