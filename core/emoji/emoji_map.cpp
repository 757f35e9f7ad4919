/*
 * Maps keywords to emoji text, with an optional compiled image underneath. load() fills an
 * in-memory map from dictionary lines, and from_image() points the base at an image's string pool,
 * two-column records and hash slots. find() checks the in-memory map before the image, so loaded
 * entries shadow image entries with the same keyword. write_image() serializes only the in-memory
 * map, into the sections that from_image() reads back.
 */
#include "emoji/emoji_map.h"

#include <algorithm>
#include <vector>

#include "text/ascii.h"
#include "text/line_reader.h"
#include "text/white_space.h"

namespace wubi_pinyin::emoji {

void EmojiMap::load(const std::string& path) {
  text::read_lines(path, text::InvalidLine::skip, [this](std::string_view line) {
    const std::string_view record = text::dictionary_record(line);
    if (record.empty()) return;
    const text::Fields fields = text::split_white_space(record);
    if (fields.size() < 2) return;
    const std::string_view keyword = fields[0];
    // Overwriting the existing value makes a later line win; emplace alone would keep the first
    // value.
    if (const auto it = map_.find(keyword); it != map_.end()) {
      it->second.assign(fields[1]);
    } else {
      map_.emplace(std::string(keyword), std::string(fields[1]));
    }
  });
}

std::optional<std::string_view> EmojiMap::lookup(std::string_view query) const {
  if (size() == 0) return std::nullopt;
  // A lowered copy is made only when an uppercase letter is present, so "Smile" is searched as
  // "smile".
  return text::has_ascii_upper(query) ? find(text::ascii_lowered(query)) : find(query);
}

std::optional<std::string_view> EmojiMap::find(std::string_view key) const {
  if (const auto it = map_.find(key); it != map_.end()) return std::string_view(it->second);
  if (base_.records.empty()) return std::nullopt;
  // The predicate compares the record's keyword (column 0) with the key, so a hash collision
  // cannot return another keyword's emoji.
  const auto r = base_.hash.find(text::hash_bytes(key), [&](uint32_t i) {
    return base_.strings.get(base_.records.get(i, 0)) == key;
  });
  if (!r) return std::nullopt;
  return base_.strings.get(base_.records.get(*r, 1));
}

EmojiMap EmojiMap::from_image(const image::Image& img) {
  EmojiMap m;
  // Holding the image bytes keeps the pool views, and every view returned by lookup, valid for the
  // map's life.
  m.keep_ = img.bytes();
  m.base_.strings = image::StringPool(img.section(image::section::kEarlyStrings));
  m.base_.records = image::RecordArray(img.section(image::section::kEmoji), 2);
  m.base_.hash = image::HashSlots(img.section(image::section::kEmojiHash));
  return m;
}

void EmojiMap::write_image(image::ImageWriter& out, image::StringPoolWriter& strings) const {
  // Keywords in byte order, so equal maps give equal images.
  std::vector<std::pair<std::string_view, std::string_view>> entries(map_.begin(), map_.end());
  std::sort(entries.begin(), entries.end());
  std::vector<uint32_t> records;
  std::vector<uint64_t> hashes;
  for (const auto& [key, emoji] : entries) {
    // Two values per entry, in the keyword-then-emoji order that from_image reads as columns 0 and
    // 1.
    records.push_back(strings.add(key));
    records.push_back(strings.add(emoji));
    // Hashes are pushed in record order, so the index a hash slot yields is the record's row.
    hashes.push_back(text::hash_bytes(key));
  }
  out.add_section(image::section::kEmoji, image::Group::early, records);
  out.add_section(image::section::kEmojiHash, image::Group::early, image::build_hash_slots(hashes));
}

}  // namespace wubi_pinyin::emoji
