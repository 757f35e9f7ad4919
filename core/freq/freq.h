#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/id_table.h"
#include "text/string_arena.h"

namespace wubi_pinyin::freq {

// How often the user committed each text, kept across sessions in
// "user.freq": one line per text, the text, a TAB, the count in decimal.
// The store only grows; nothing is evicted or decays.
//
// Storage: the texts in one arena, a record (text, count) per entry and an
// open-addressing table of entry numbers, so a store of hundreds of
// thousands of texts loads in a few milliseconds and a lookup allocates
// nothing.
class Freq {
 public:
  Freq() = default;
  Freq(Freq&&) noexcept = default;
  Freq& operator=(Freq&&) noexcept = default;

  // Adds the entries of a file to the store; a later line for a text replaces
  // the earlier count. A missing or unreadable file leaves the store as it
  // was. Each line is cut at every TAB: the first field is the text exactly as
  // written (possibly empty, of any length), the second the count; a count
  // that is missing or not a plain unsigned 32-bit decimal number reads as 0.
  // Lines that are not valid UTF-8 are skipped.
  void load(const std::string& path);
  // The same from the bytes of such a file.
  void load_bytes(std::string_view bytes);

  // Counts one more commit of the text (copied only when it is new). The count
  // stops at 4294967295 instead of wrapping to 0.
  void bump(std::string_view text);
  // Sets the count of a text.
  void set(std::string_view text, uint32_t count);

  // base + 10 × count, saturating at 4294967295. Called from sort
  // comparators: one hash lookup, no allocation.
  [[nodiscard]] uint32_t rank(uint32_t base, std::string_view text) const noexcept;

  // Asks the processor to fetch the table slot where the text's lookup
  // starts. Looking up a long list runs faster when each lookup is announced
  // a few items ahead: the fetches overlap instead of waiting one by one.
  void prefetch(std::string_view text) const noexcept;

  // The learned count of the text, 0 when it was never committed.
  [[nodiscard]] uint32_t count(std::string_view text) const noexcept;

  // The file's content for the store: a line per text, in no particular
  // order. Texts holding an LF or a TAB cannot be written faithfully and stay
  // in memory only.
  [[nodiscard]] std::string serialize() const;

  // Rewrites the file whole through "path.tmp" and a rename, so the file
  // holds either the old or the complete new content. Returns whether the
  // file was replaced; on failure the old file and the store are unchanged.
  bool save(const std::string& path) const;

  // The texts counted since the last call, with their counts now.
  [[nodiscard]] std::vector<std::pair<std::string, uint32_t>> take_changes();

  [[nodiscard]] size_t size() const noexcept { return entries_.size(); }

 private:
  struct Entry {
    text::StrRef text;
    uint32_t count = 0;
  };

  // Whether the entry is the one of the text.
  [[nodiscard]] bool holds(uint32_t entry, std::string_view text) const noexcept;
  // The entry of a text, or text::IdTable::kNone.
  [[nodiscard]] uint32_t find(std::string_view text, uint32_t hash) const noexcept;
  // The entry of a text, made with count 0 when new.
  uint32_t find_or_add(std::string_view text);
  uint32_t find_or_add(std::string_view text, uint32_t hash);
  // Room for n entries without growing the table.
  void reserve(size_t n);
  void note_change(uint32_t entry);

  text::StringArena arena_;
  std::vector<Entry> entries_;
  // The entries by their texts' hashes.
  text::IdTable ids_;
  std::vector<uint32_t> changed_;
  std::vector<bool> marked_;  // entries listed in changed_
};

}  // namespace wubi_pinyin::freq
