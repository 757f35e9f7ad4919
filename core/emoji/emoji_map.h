#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "image/image.h"
#include "image/image_writer.h"
#include "text/string_hash.h"

namespace wubi_pinyin::emoji {

// Keyword to emoji text, read once from "emoji.dict" and then only read.
class EmojiMap {
 public:
  // Adds the entries of a file: each dictionary line (trimmed; empty lines and
  // lines starting with "#" are comments) holds a keyword and an emoji text
  // separated by white space; further tokens are ignored, a line with one
  // token is skipped, a later keyword replaces the earlier value. Lines that
  // are not valid UTF-8 are skipped. A missing file leaves the map unchanged.
  void load(const std::string& path);

  // The emoji text stored under the query with ASCII A..Z lowered (nothing
  // else changes), or nothing. The view stays valid for the life of the map.
  [[nodiscard]] std::optional<std::string_view> lookup(std::string_view query) const;

  [[nodiscard]] size_t size() const noexcept { return map_.size() + base_.records.size(); }

  // A map standing on the emoji sections of an image (entries loaded later
  // go on top of them).
  [[nodiscard]] static EmojiMap from_image(const image::Image& image);
  // Writes the entries into image sections (a map without an image).
  void write_image(image::ImageWriter& out, image::StringPoolWriter& strings) const;

 private:
  struct Base {
    image::StringPool strings;
    image::RecordArray records;  // (keyword, emoji)
    image::HashSlots hash;
  };
  [[nodiscard]] std::optional<std::string_view> find(std::string_view key) const;

  text::StringMap<std::string> map_;
  Base base_;
  image::ImagePtr keep_;
};

}  // namespace wubi_pinyin::emoji
