/*
 * Serializes images: numbers as little-endian bytes, strings into a pool that stores each once,
 * and sections and digests into one buffer laid out as Image::open checks it. Sections keep the
 * order they were added in, which fixes their offsets, and finish consumes the writer.
 */
#include "image/image_writer.h"

#include <algorithm>
#include <cstring>

#include "image/checksum.h"
#include "image/image.h"
#include "text/string_hash.h"

namespace wubi_pinyin::image {

void put_u32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

void put_u64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// Decoding through StringPool compares stored strings exactly as readers will read them.
std::string_view StringPoolWriter::at(uint32_t offset) const noexcept {
  return StringPool(bytes_).get(offset);
}

uint32_t StringPoolWriter::add(std::string_view s) {
  if (s.empty()) return 0;
  // A new string would start at the pool's current end; any other offset given back means an equal
  // string is stored there, and nothing is appended.
  const auto fresh = static_cast<uint32_t>(bytes_.size());
  const uint32_t offset =
      offsets_.find_or_insert(text::hash_bytes(s), fresh, [&](uint32_t o) { return at(o) == s; });
  if (offset != fresh) return offset;
  // 7 bits a byte, low bits first, high bit set on every byte but the last: a length of 300
  // becomes 0xAC then 0x02.
  for (size_t n = s.size();; n >>= 7) {
    if (n < 0x80) {
      bytes_.push_back(static_cast<char>(n));
      break;
    }
    bytes_.push_back(static_cast<char>(0x80 | (n & 0x7f)));
  }
  bytes_.append(s);
  return offset;
}

void ImageWriter::add_section(uint32_t id, Group group, std::string_view bytes) {
  sections_.push_back({id, group, std::string(bytes)});
}

void ImageWriter::add_section(uint32_t id, Group group, std::string&& bytes) {
  sections_.push_back({id, group, std::move(bytes)});
}

void ImageWriter::add_section(uint32_t id, Group group, std::span<const uint32_t> words) {
  std::string bytes;
  bytes.reserve(words.size() * 4);
  for (const uint32_t w : words) put_u32(bytes, w);
  sections_.push_back({id, group, std::move(bytes)});
}

void ImageWriter::set_digest(uint32_t file, const FileDigest& digest) {
  digests_.emplace_back(file, digest);
}

std::string ImageWriter::finish() && {
  // Rounds up to a multiple of 8: 202 becomes 208. With 2 digests and 3 sections the tables end at
  // 48 + 48 + 96 = 192, where the first section starts.
  const auto align = [](size_t n) { return (n + 7) / 8 * 8; };
  const size_t tables =
      kHeaderSize + digests_.size() * kDigestSize + sections_.size() * kSectionRecordSize;
  size_t offset = align(tables);
  std::vector<size_t> offsets;
  for (const Section& s : sections_) {
    offsets.push_back(offset);
    offset = align(offset + s.bytes.size());
  }
  const size_t total = offset;

  std::string out;
  out.reserve(total);
  out.append(kMagic, sizeof kMagic);
  put_u32(out, kFormatVersion);
  // The mark in the writer's own byte order: string hashes in the image are
  // computed from native loads, so a machine of the other order must not
  // use it.
  char mark[4];
  std::memcpy(mark, &kByteOrderMark, 4);
  out.append(mark, 4);
  put_u64(out, total);
  put_u32(out, static_cast<uint32_t>(sections_.size()));
  put_u32(out, static_cast<uint32_t>(digests_.size()));
  const size_t checksum_at = out.size();
  put_u64(out, 0);  // header checksum, filled in below
  put_u64(out, 0);  // reserved
  for (const auto& [file, d] : digests_) {
    put_u32(out, file);
    put_u32(out, d.present ? 1 : 0);
    put_u64(out, d.size);
    put_u64(out, d.checksum);
  }
  for (size_t i = 0; i < sections_.size(); ++i) {
    const Section& s = sections_[i];
    put_u32(out, s.id);
    put_u32(out, static_cast<uint32_t>(s.group));
    put_u64(out, offsets[i]);
    put_u64(out, s.bytes.size());
    put_u64(out, checksum_of(s.bytes));
  }
  // out holds just the header and tables with the checksum field still zero, the bytes open sums
  // after zeroing that field.
  const uint64_t header_sum = checksum_of(out);
  for (int i = 0; i < 8; ++i)
    out[checksum_at + static_cast<size_t>(i)] = static_cast<char>((header_sum >> (8 * i)) & 0xff);
  for (size_t i = 0; i < sections_.size(); ++i) {
    // Pads with zeros up to the section's aligned offset; swapping with an empty string frees the
    // copied section at once.
    out.resize(offsets[i], '\0');
    out.append(sections_[i].bytes);
    std::string().swap(sections_[i].bytes);
  }
  // Pads after the last section up to the aligned total the header states.
  out.resize(total, '\0');
  return out;
}

}  // namespace wubi_pinyin::image
