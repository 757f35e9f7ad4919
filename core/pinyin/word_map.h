// The word maps a PinyinData files its own (word, code) pairs in.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "text/id_table.h"
#include "text/string_arena.h"

namespace wubi_pinyin::pinyin {

// Ordered map from a key (full pinyin or initials) to (word, code) pairs in
// arrival order; keys compare by bytes. It holds the pairs filed into one
// PinyinData itself (a PinyinData over an image keeps the image's pairs
// apart, see WordList).
class WordMap {
 public:
  // The word's bytes and then the code's are one string in the arena. A
  // pair whose word and code together exceed 65535 bytes cannot be filed.
  struct Entry {
    text::StrRef key;
    uint32_t text = 0;  // arena position of the word; the code follows it
    uint16_t word_len = 0;
    uint16_t code_len = 0;
    uint32_t id = 0;  // order of filing within the PinyinData
    [[nodiscard]] text::StrRef word() const noexcept { return {text, word_len}; }
    [[nodiscard]] text::StrRef code() const noexcept {
      return {static_cast<uint32_t>(text + word_len), code_len};
    }
  };

 private:
  friend class PinyinData;
  friend class WordList;

  // Positions [first, last) of the settled entries under one key / under
  // keys that start with a prefix.
  struct Span {
    uint32_t first = 0;
    uint32_t last = 0;
  };

  // Handle of the stored key with these bytes, or nothing when no entry has
  // this key yet. Every distinct key is stored once and shared by its entries.
  [[nodiscard]] std::optional<text::StrRef> find_key(const text::StringArena& arena,
                                                     std::string_view key) const;
  // Queues the pair of `e` under the key (storing the key when it is new;
  // e.key is ignored) and returns the index of the queued entry.
  uint32_t add(text::StringArena& arena, std::string_view key, Entry e);
  // The same, given text::hash_bytes(key).
  uint32_t add(text::StringArena& arena, std::string_view key, size_t hash, Entry e);
  // Makes room for `n` more additions in one allocation per queue.
  void reserve(size_t n);
  // Starts loading what add() will probe for a key of this hash.
  void prefetch(size_t hash) const noexcept;
  // Remembers the queued entry for files(); used for pairs that later
  // additions check against before settle() runs.
  void index_pair(const text::StringArena& arena, uint32_t pending_index);
  // True when a pair with this word is filed under the key, looking at
  // merged entries and at the pairs given to index_pair().
  [[nodiscard]] bool files(const text::StringArena& arena, std::string_view key,
                           std::string_view word) const;
  // Merges the queued entries into the sorted run (stable: queued pairs go
  // after the pairs already under their key, in queue order). Const because
  // lookups settle lazily; see pinyin_data.cpp.
  void settle(const text::StringArena& arena) const;
  // The two ways of settling: inserting a few queued entries one by one,
  // or laying out every entry by its key's number (with the key index).
  void settle_one_by_one(const text::StringArena& arena) const;
  void settle_by_key_numbers(const text::StringArena& arena) const;
  // The queue grouped by key number, arrival order kept: the entries of
  // key k are queued[start[k - 1] .. start[k]) (from 0 for k = 0).
  struct QueuedByKey {
    std::vector<uint32_t> start;
    std::vector<uint32_t> queued;
  };
  [[nodiscard]] QueuedByKey queued_by_key() const;
  // Settles, then drops the key index (below) that bulk additions use.
  void release_index(const text::StringArena& arena);

  [[nodiscard]] Span equal(const text::StringArena& arena, std::string_view key) const;
  [[nodiscard]] Span prefixed(const text::StringArena& arena, std::string_view prefix) const;
  [[nodiscard]] Span all(const text::StringArena& arena) const;
  // End of the run of entries sharing the key of entry `first`.
  [[nodiscard]] uint32_t key_end(uint32_t first, uint32_t last) const noexcept;

  // Numbers every distinct key, from the entries there are now.
  void build_index(const text::StringArena& arena);
  [[nodiscard]] uint32_t find_key_id(const text::StringArena& arena, std::string_view key) const;
  // The number of a key, numbering it (with the handle `stored`) when new.
  uint32_t number_key(const text::StringArena& arena, std::string_view key, size_t hash,
                      text::StrRef stored);

  // Entries in key order, arrival order within a key. Mutable with the
  // queue below: settle() runs inside const lookups.
  mutable std::vector<Entry> sorted_;
  // Entries added since the last settle(), in arrival order.
  mutable std::vector<Entry> pending_;
  // Queued entries given to index_pair(), by (key, word) handles.
  mutable text::IdTable pending_pairs_;

  // The key index, kept while words are loaded in bulk (from the first run
  // of more than a few additions until release_index()). Keys are numbered
  // in order of arrival; settling then orders only the new keys and places
  // every entry by its key's number, so no entry is ever compared by bytes.
  // Without the index, additions are few and are placed one by one.
  struct KeyRecord {
    text::StrRef key;
    uint32_t first = 0;  // entries of a settled key in sorted_
    uint32_t size = 0;
  };
  bool indexed_ = false;
  mutable std::vector<KeyRecord> keys_;        // by key number; settle() updates the entries
  text::IdTable key_ids_;                      // key numbers, by the keys' bytes
  mutable std::vector<uint32_t> order_;        // numbers of the settled keys, in byte order
  mutable std::vector<uint32_t> pending_key_;  // key number of each queued entry
};

}  // namespace wubi_pinyin::pinyin
