#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "text/string_hash.h"

namespace wubi_pinyin::text {

// An open-addressing index of 32-bit ids (linear probing, at most 80 % full).
// The owner keeps the records the ids number and supplies the equality test;
// each slot keeps 32 bits of the id's hash beside the id, so a probe compares
// a record only when those bits match, and growing needs no record at all.
class IdTable {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;

  // The first id in the probe sequence of `hash` for which eq(id) holds, or
  // kNone.
  template <class Eq>
  [[nodiscard]] uint32_t find(size_t hash, Eq&& eq) const {
    if (slots_.empty()) return kNone;
    const auto h = static_cast<uint32_t>(hash);
    const size_t mask = slots_.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
      const Slot s = slots_[i];
      if (s.id == kNone) return kNone;
      if (s.hash == h && eq(s.id)) return s.id;
    }
  }

  // Starts loading the first slot that find(hash) probes, so that several
  // lookups can wait for memory at once.
  void prefetch(size_t hash) const noexcept {
#if defined(__GNUC__)
    if (!slots_.empty())
      __builtin_prefetch(&slots_[static_cast<uint32_t>(hash) & (slots_.size() - 1)]);
#else
    (void)hash;
#endif
  }

  // Adds an id under `hash`.
  void insert(size_t hash, uint32_t id) {
    if ((count_ + 1) * 5 > slots_.size() * 4) regrow(slots_.empty() ? 16 : slots_.size() * 2);
    place(static_cast<uint32_t>(hash), id);
    ++count_;
  }

  // The id for which eq(id) holds, found as by find(); when there is none,
  // `fresh` is added under `hash` and returned.
  template <class Eq>
  uint32_t find_or_insert(size_t hash, uint32_t fresh, Eq&& eq) {
    if ((count_ + 1) * 5 > slots_.size() * 4) regrow(slots_.empty() ? 16 : slots_.size() * 2);
    const auto h = static_cast<uint32_t>(hash);
    const size_t mask = slots_.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
      Slot& s = slots_[i];
      if (s.id == kNone) {
        s = {h, fresh};
        ++count_;
        return fresh;
      }
      if (s.hash == h && eq(s.id)) return s.id;
    }
  }

  // Makes room for `n` ids in all, so that adding them never grows the index.
  void reserve(size_t n) {
    size_t want = 16;
    while (n * 5 > want * 4) want *= 2;
    if (want > slots_.size()) regrow(want);
  }

  [[nodiscard]] size_t size() const noexcept {
    return count_;
  }

  // Empties the index and gives its memory back.
  void release() noexcept {
    std::vector<Slot>().swap(slots_);
    count_ = 0;
  }

 private:
  struct Slot {
    uint32_t hash = 0;
    uint32_t id = kNone;
  };

  void place(uint32_t h, uint32_t id) noexcept {
    const size_t mask = slots_.size() - 1;
    size_t i = h & mask;
    while (slots_[i].id != kNone) i = (i + 1) & mask;
    slots_[i] = {h, id};
  }

  void regrow(size_t slots) {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(slots, Slot{});
    for (const Slot s : old)
      if (s.id != kNone) place(s.hash, s.id);
  }

  std::vector<Slot> slots_;
  size_t count_ = 0;
};

}  // namespace wubi_pinyin::text
