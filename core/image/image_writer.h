#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "image/image_format.h"
#include "text/id_table.h"

namespace wubi_pinyin::image {

// Digest of one source file of an image: its size and checksum, or absent.
struct FileDigest {
  bool present = false;
  uint64_t size = 0;
  uint64_t checksum = 0;
  friend bool operator==(const FileDigest&, const FileDigest&) = default;
};

// Strings of one section group, each stored once: a length (7 bits a byte,
// low bits first) and then the bytes. Offset 0 is the empty string.
class StringPoolWriter {
 public:
  StringPoolWriter() { bytes_.push_back('\0'); }
  // The offset of the string, storing it when it is new.
  uint32_t add(std::string_view s);
  [[nodiscard]] const std::string& bytes() const noexcept { return bytes_; }
  // The pool's bytes, taken out of the writer.
  [[nodiscard]] std::string take_bytes() && noexcept { return std::move(bytes_); }

 private:
  // The string stored at an offset.
  [[nodiscard]] std::string_view at(uint32_t offset) const noexcept;

  std::string bytes_;
  // Offsets of the stored strings by their hash: a pool of a million
  // strings is indexed in slots of 8 bytes, not in a node and a copy each.
  text::IdTable offsets_;
};

// Collects sections and writes the whole image. The output depends only on
// what was added, in the order it was added: the same sources give the same
// bytes on every machine.
class ImageWriter {
 public:
  // Section ids are numbers the readers agree on; each id is added once.
  void add_section(uint32_t id, Group group, std::string_view bytes);
  void add_section(uint32_t id, Group group, std::string&& bytes);
  void add_section(uint32_t id, Group group, std::span<const uint32_t> words);
  // Digests of the source files, by their number.
  void set_digest(uint32_t file, const FileDigest& digest);

  // The complete image. The writer gives up each section as it is copied
  // in, so that the image and its sections are not held twice.
  [[nodiscard]] std::string finish() &&;

 private:
  struct Section {
    uint32_t id;
    Group group;
    std::string bytes;
  };
  std::vector<Section> sections_;
  std::vector<std::pair<uint32_t, FileDigest>> digests_;
};

// Appends little-endian numbers to a byte string.
void put_u32(std::string& out, uint32_t v);
void put_u64(std::string& out, uint64_t v);

}  // namespace wubi_pinyin::image
