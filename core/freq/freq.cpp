#include "freq/freq.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "text/file_open.h"
#include "text/file_write.h"
#include "text/number.h"
#include "text/string_hash.h"
#include "text/utf8.h"
#include "text/white_space.h"

namespace wubi_pinyin::freq {

namespace {

constexpr uint32_t kMaxCount = std::numeric_limits<uint32_t>::max();

[[nodiscard]] uint32_t hash_of(std::string_view text) noexcept {
  return static_cast<uint32_t>(text::hash_bytes(text));
}

}  // namespace

bool Freq::holds(uint32_t entry, std::string_view text) const noexcept {
  return arena_.view(entries_[entry].text) == text;
}

uint32_t Freq::find(std::string_view text, uint32_t hash) const noexcept {
  return ids_.find(hash, [&](uint32_t e) { return holds(e, text); });
}

uint32_t Freq::find_or_add(std::string_view text) {
  return find_or_add(text, hash_of(text));
}

uint32_t Freq::find_or_add(std::string_view text, uint32_t hash) {
  const auto fresh = static_cast<uint32_t>(entries_.size());
  const uint32_t id = ids_.find_or_insert(hash, fresh, [&](uint32_t e) { return holds(e, text); });
  if (id == fresh) entries_.push_back({arena_.store(text), 0});
  return id;
}

void Freq::load(const std::string& path) {
  std::string bytes;
  if (!text::read_whole_file(path, bytes)) return;
  load_bytes(bytes);
}

void Freq::load_bytes(std::string_view bytes) {
  // Room for every line at once, so the table is never rebuilt while it
  // fills.
  const size_t lines = static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
  reserve(entries_.size() + lines);
  // Lines are parsed a batch ahead of their insertion, and the slot each
  // will probe first is fetched meanwhile: a large store is bound by the
  // memory reads of its table, and these overlap.
  struct Parsed {
    std::string_view text;
    uint32_t count;
    uint32_t hash;
  };
  constexpr size_t kBatch = 16;
  Parsed batch[kBatch];
  // A file that is valid UTF-8 as a whole has only valid lines (lines end at
  // an ASCII byte): the common case needs no check per line.
  const bool all_valid = text::is_valid_utf8(bytes);
  size_t filled = 0;
  const auto flush = [&] {
    for (size_t k = 0; k < filled; ++k)
      entries_[find_or_add(batch[k].text, batch[k].hash)].count = batch[k].count;
    filled = 0;
  };
  while (!bytes.empty()) {
    const size_t lf = bytes.find('\n');
    std::string_view line = bytes.substr(0, lf);
    bytes.remove_prefix(lf == std::string_view::npos ? bytes.size() : lf + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!all_valid && !text::is_valid_utf8(line)) continue;
    const size_t tab = line.find('\t');
    const std::string_view key = line.substr(0, tab);
    uint32_t n = 0;
    if (tab != std::string_view::npos) {
      std::string_view field = line.substr(tab + 1);
      field = field.substr(0, field.find('\t'));
      n = text::parse_u32(field).value_or(0);
    }
    const uint32_t hash = hash_of(key);
    ids_.prefetch(hash);
    batch[filled++] = {key, n, hash};
    if (filled == kBatch) flush();
  }
  flush();
}

void Freq::reserve(size_t n) {
  entries_.reserve(n);
  ids_.reserve(n);
}

void Freq::note_change(uint32_t entry) {
  if (marked_.size() <= entry) marked_.resize(entries_.size(), false);
  if (marked_[entry]) return;
  marked_[entry] = true;
  changed_.push_back(entry);
}

void Freq::bump(std::string_view text) {
  const uint32_t n = find_or_add(text);
  if (entries_[n].count < kMaxCount) ++entries_[n].count;
  note_change(n);
}

void Freq::set(std::string_view text, uint32_t count) {
  const uint32_t n = find_or_add(text);
  entries_[n].count = count;
  note_change(n);
}

void Freq::prefetch(std::string_view text) const noexcept {
  ids_.prefetch(hash_of(text));
}

uint32_t Freq::count(std::string_view text) const noexcept {
  const uint32_t n = find(text, hash_of(text));
  return n == text::IdTable::kNone ? 0 : entries_[n].count;
}

uint32_t Freq::rank(uint32_t base, std::string_view text) const noexcept {
  // At most (2^32 - 1) × 11, well inside 64 bits.
  const uint64_t score = uint64_t{base} + uint64_t{10} * count(text);
  return score > kMaxCount ? kMaxCount : static_cast<uint32_t>(score);
}

std::string Freq::serialize() const {
  std::string content;
  char digits[16];
  for (const Entry& e : entries_) {
    const std::string_view text = arena_.view(e.text);
    // An LF would split the entry into two lines, and a TAB would move the
    // rest of the text into the count field when the file is read back: such
    // a text cannot be written faithfully, so it is kept in memory only.
    // Commit texts never contain either.
    if (text.find_first_of("\t\n") != std::string_view::npos) continue;
    content.append(text);
    content.push_back('\t');
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, e.count);
    content.append(digits, static_cast<size_t>(end - digits));
    content.push_back('\n');
  }
  return content;
}

bool Freq::save(const std::string& path) const {
  return text::replace_file(path, serialize());
}

std::vector<std::pair<std::string, uint32_t>> Freq::take_changes() {
  std::vector<std::pair<std::string, uint32_t>> out;
  out.reserve(changed_.size());
  for (const uint32_t n : changed_) {
    out.emplace_back(std::string(arena_.view(entries_[n].text)), entries_[n].count);
    marked_[n] = false;
  }
  changed_.clear();
  return out;
}

}  // namespace wubi_pinyin::freq
