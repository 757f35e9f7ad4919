#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "pinyin/pinyin_data.h"

namespace wubi_pinyin::engine {

// Stored weights (Core::wfreq_of) of word-map entries, for the Pinyin steps
// that rank long ranges and for the association list: a short prefix covers
// thousands of entries and every key rebuilds the list, so ranking must be a
// pass over plain numbers, not a Wubi-table search per entry.
//
// An image's entries carry their weights for both tables, computed when the
// image was compiled; where the user's words change one (a user word that
// lists the pair under its code, a frequency from a user word list), a
// patch replaces it. Entries filed since get their weight computed on first
// use and kept until the tables change.
class WordWeights {
 public:
  static constexpr uint32_t kUnknown = UINT32_MAX;

  // Takes the image weights of a lexicon (none without an image) and drops
  // everything kept before.
  void reset(const pinyin::PinyinData& data);

  // The weight of an entry under the active table; `compute` gives it when
  // nothing is stored.
  template <class Compute>
  [[nodiscard]] uint32_t get(pinyin::MapKind map, pinyin::EntryId id, bool scheme98,
                             Compute&& compute) {
    if (id.base) {
      const int m = static_cast<int>(map);
      if (!patched_[m].empty() && ((patched_[m][id.index / 64] >> (id.index % 64)) & 1) != 0) {
        const auto it = patches_.find(patch_key(map, id.index, scheme98));
        if (it != patches_.end()) return it->second;
      }
      return base_[m].weight(id.index, scheme98);
    }
    const size_t slot = 2 * size_t{id.index} + (scheme98 ? 1 : 0);
    if (slot >= own_.size())
      own_.resize(std::max(slot + 1, own_.size() + own_.size() / 2), kUnknown);
    uint32_t& w = own_[slot];
    if (w == kUnknown) w = compute();
    return w;
  }

  // Calls f(entry, weight) for the image entries [first, last) of a map, in
  // order: a pass over the stored weights, patches applied.
  template <class F>
  void scan_base(pinyin::MapKind map, uint32_t first, uint32_t last, bool scheme98, F&& f) const {
    const int m = static_cast<int>(map);
    const pinyin::WordMapBase& b = base_[m];
    if (patched_[m].empty()) {
      for (uint32_t e = first; e < last; ++e) f(e, b.weight(e, scheme98));
      return;
    }
    for (uint32_t e = first; e < last; ++e) {
      uint32_t w = b.weight(e, scheme98);
      if (((patched_[m][e / 64] >> (e % 64)) & 1) != 0) {
        const auto it = patches_.find(patch_key(map, e, scheme98));
        if (it != patches_.end()) w = it->second;
      }
      f(e, w);
    }
  }

  // Replaces the weight of an image entry under one table.
  void patch(pinyin::MapKind map, uint32_t entry, bool scheme98, uint32_t weight);
  // Whether the image says its table lists the entry's pair (then no user
  // word can change its weight).
  [[nodiscard]] bool table_hit(pinyin::MapKind map, uint32_t entry, bool scheme98) const noexcept {
    return base_[static_cast<int>(map)].table_hit(entry, scheme98);
  }
  // Forgets the computed weight of an own entry / of all own entries.
  void forget_own(uint32_t id) noexcept;
  void forget_all_own() noexcept { own_.clear(); }

 private:
  [[nodiscard]] static uint64_t patch_key(pinyin::MapKind map, uint32_t entry,
                                          bool scheme98) noexcept {
    return (uint64_t{entry} << 2) | (uint64_t{static_cast<uint32_t>(map)} << 1) |
           (scheme98 ? 1 : 0);
  }

  pinyin::WordMapBase base_[2];
  std::vector<uint64_t> patched_[2];  // a bit per image entry that has a patch
  std::unordered_map<uint64_t, uint32_t> patches_;
  std::vector<uint32_t> own_;  // by own entry id: the 86 weight, then the 98 weight
};

}  // namespace wubi_pinyin::engine
