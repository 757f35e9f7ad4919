#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "image/image.h"
#include "image/image_writer.h"
#include "text/string_arena.h"

namespace wubi_pinyin::wubi {

// One Wubi code table: the words of every code, ordered by code bytes and by
// arrival within a code, and the full code of every character that occurs
// as a one-character entry.
class WubiTable {
 public:
  // A stored entry as the lookups see it; the views point into the table.
  struct Match {
    std::string_view code;
    std::string_view word;
    uint32_t weight;
  };

  // Compact record of one entry; the strings live in the table's arena.
  struct Entry {
    text::StrRef code;
    text::StrRef word;
    uint32_t weight;
  };

  // The entries of a run of codes, in code order; entries of one code in
  // stored order. They come from two sorted runs, the base table of a
  // compiled image and the entries filed since (user words), merged on the
  // fly: within one code the base entries come first, as they were filed
  // first. Valid until the table next changes.
  class Range {
   public:
    class iterator {
     public:
      using value_type = Match;
      using difference_type = std::ptrdiff_t;
      iterator() = default;
      iterator(const WubiTable* t, size_t b, size_t b_end, const Entry* o, const Entry* o_end)
          : table_(t), base_(b), base_end_(b_end), owned_(o), owned_end_(o_end) {
        pick();
      }
      Match operator*() const noexcept {
        if (!from_base_) return table_->match(*owned_);
        return {code(), table_->base_.strings.get(table_->base_.entries.get(base_, 1)),
                table_->base_.entries.get(base_, 2)};
      }
      // The code of the current entry alone (cheaper than the whole match:
      // entries of one code share its decoded text).
      [[nodiscard]] std::string_view code() const noexcept {
        if (!from_base_) return table_->arena_.view(owned_->code);
        const uint32_t offset = table_->base_.entries.get(base_, 0);
        if (offset != code_offset_) {
          code_offset_ = offset;
          code_ = table_->base_.strings.get(offset);
        }
        return code_;
      }
      iterator& operator++() noexcept {
        if (from_base_)
          ++base_;
        else
          ++owned_;
        pick();
        return *this;
      }
      iterator operator++(int) noexcept {
        iterator old = *this;
        ++*this;
        return old;
      }
      bool operator==(const iterator& o) const noexcept {
        return base_ == o.base_ && owned_ == o.owned_;
      }

     private:
      // Which run the next entry comes from.
      void pick() noexcept {
        const bool base_left = base_ < base_end_;
        const bool owned_left = owned_ < owned_end_;
        if (!owned_left) {
          from_base_ = base_left;
          return;
        }
        if (!base_left) {
          from_base_ = false;
          return;
        }
        from_base_ = true;
        from_base_ = code() <= table_->arena_.view(owned_->code);
      }

      const WubiTable* table_ = nullptr;
      size_t base_ = 0;
      size_t base_end_ = 0;
      const Entry* owned_ = nullptr;
      const Entry* owned_end_ = nullptr;
      bool from_base_ = false;
      mutable uint32_t code_offset_ = UINT32_MAX;
      mutable std::string_view code_;
    };

    Range() = default;
    Range(const WubiTable* t, size_t bb, size_t be, const Entry* ob, const Entry* oe)
        : table_(t), base_begin_(bb), base_end_(be), owned_begin_(ob), owned_end_(oe) {}
    [[nodiscard]] iterator begin() const noexcept {
      return {table_, base_begin_, base_end_, owned_begin_, owned_end_};
    }
    [[nodiscard]] iterator end() const noexcept {
      return {table_, base_end_, base_end_, owned_end_, owned_end_};
    }
    [[nodiscard]] size_t size() const noexcept {
      return (base_end_ - base_begin_) + static_cast<size_t>(owned_end_ - owned_begin_);
    }
    [[nodiscard]] bool empty() const noexcept { return size() == 0; }
    // Entry i in the range's order (a walk when both runs are present).
    [[nodiscard]] Match operator[](size_t i) const noexcept {
      if (owned_begin_ == owned_end_) return table_->base_match(base_begin_ + i);
      if (base_begin_ == base_end_) return table_->match(owned_begin_[i]);
      auto it = begin();
      while (i-- > 0) ++it;
      return *it;
    }

   private:
    const WubiTable* table_ = nullptr;
    size_t base_begin_ = 0;
    size_t base_end_ = 0;
    const Entry* owned_begin_ = nullptr;
    const Entry* owned_end_ = nullptr;
  };

  WubiTable() = default;
  WubiTable(WubiTable&&) noexcept = default;
  WubiTable& operator=(WubiTable&&) noexcept = default;

  // A table whose base is a table compiled into an image (the sections
  // `entries` and `full_codes`, strings in `strings`); later loads and
  // additions go on top of it, exactly as if they followed the base's
  // records. `keep` holds the image's bytes for the life of the table.
  [[nodiscard]] static WubiTable from_image(image::ImagePtr keep, std::string_view strings,
                                            std::string_view entries, std::string_view full_codes);
  // Writes what this table holds into image sections (a table without a
  // base, as the compiler builds it).
  void write_image(image::StringPoolWriter& strings, std::string& entries,
                   std::string& full_codes) const;

  // Files every record of a dictionary file (word, code, optional weight;
  // a missing weight is 0). A file that cannot be opened changes nothing.
  void load(const std::string& path);
  // The same for the text of such a file already in memory.
  void load_text(std::string_view content);

  // Files (word, code lowercased) with weight 1000. False when the word
  // already stood under that code; the full code of a one-character word is
  // updated in both cases.
  bool add(std::string_view word, std::string_view code);

  // Files the records of a word list that are new under their code (a
  // missing weight is 1000) and returns them, code lowercased, in file order.
  [[nodiscard]] std::vector<std::pair<std::string, std::string>> import_entries(
      const std::string& path);

  // Every entry whose code starts with `code` (byte comparison): codes in
  // ascending byte order, entries of one code in stored order. Empty for an
  // empty code. One range scan; nothing is copied.
  [[nodiscard]] Range prefix(std::string_view code) const noexcept;

  // The entries filed under exactly `code`, in stored order.
  [[nodiscard]] Range by_code(std::string_view code) const noexcept;

  // Every entry of the table, in the order of prefix().
  [[nodiscard]] Range all() const noexcept;

  // Full code of a character and the weight of the entry that set it.
  [[nodiscard]] std::optional<std::string_view> full_code(char32_t c) const noexcept;
  [[nodiscard]] std::optional<uint32_t> full_code_weight(char32_t c) const noexcept;

  [[nodiscard]] size_t size() const noexcept { return base_.entries.size() + entries_.size(); }

  [[nodiscard]] Match match(const Entry& e) const noexcept {
    return {arena_.view(e.code), arena_.view(e.word), e.weight};
  }

 private:
  struct FullCode {
    text::StrRef code;  // never empty for a stored character
    uint32_t weight;
  };

  // The base table of an image: entries (code, word, weight) sorted like
  // entries_, and (character, code, weight) sorted by character.
  struct Base {
    image::StringPool strings;
    image::RecordArray entries;
    image::RecordArray full_codes;
  };
  [[nodiscard]] std::string_view base_code(size_t i) const noexcept {
    return base_.strings.get(base_.entries.get(i, 0));
  }
  [[nodiscard]] Match base_match(size_t i) const noexcept {
    return {base_code(i), base_.strings.get(base_.entries.get(i, 1)), base_.entries.get(i, 2)};
  }
  // The base entries filed under exactly `code` / under codes starting with it.
  [[nodiscard]] std::pair<size_t, size_t> base_equal(std::string_view code) const noexcept;
  [[nodiscard]] std::pair<size_t, size_t> base_prefixed(std::string_view code) const noexcept;
  // True when the word stands under the code, in the base or since.
  [[nodiscard]] bool holds(std::string_view word, std::string_view code) const noexcept;
  // The full code the base gives a character.
  [[nodiscard]] std::optional<std::pair<std::string_view, uint32_t>> base_full_code(
      char32_t c) const noexcept;

  template <class EachLine>
  void load_records(size_t expected, EachLine&& each_line);
  void apply_full_code(char32_t c, text::StrRef code, uint32_t weight);
  // Files records gathered in arrival order into the sorted entries, behind
  // the entries of equal code already there. `sorted` tells that the records
  // already stand in code order, which spares the sort.
  void merge_pending(std::vector<Entry>& pending, bool sorted);
  // Gives spare capacity of the entries back when a load reserved far more
  // than the file held.
  void trim_capacity();

  Base base_;
  image::ImagePtr keep_;
  text::StringArena arena_;
  std::vector<Entry> entries_;  // sorted by code bytes, stable in arrival order
  // Full codes set since the base (a character found here is not looked up
  // in the base).
  std::unordered_map<char32_t, FullCode> full_code_;
};

}  // namespace wubi_pinyin::wubi
