/*
 * Checks a compiled image's header and tables, then answers lookups over them: digests by file
 * number, sections by id, and checksum checks and read-ahead by group. open rejects the bytes at
 * the first failed check and copies both tables into vectors, so later lookups never reread the
 * header. build_hash_slots fills the slot layout that HashSlots probes.
 */
#include "image/image.h"

#include <cstring>

#include "image/checksum.h"

namespace wubi_pinyin::image {

namespace {

[[nodiscard]] uint64_t load_u64(const unsigned char* p) noexcept {
  return uint64_t{load_u32(p)} | (uint64_t{load_u32(p + 4)} << 32);
}

}  // namespace

std::optional<Image> Image::open(ImagePtr bytes) {
  if (!bytes || bytes->size() < kHeaderSize) return std::nullopt;
  const unsigned char* p = bytes->data();
  const size_t size = bytes->size();
  if (std::memcmp(p, kMagic, sizeof kMagic) != 0) return std::nullopt;
  // The byte-order mark is written in the writer's native order: an image
  // from a machine of the other order fails here, as does another version.
  uint32_t mark;
  std::memcpy(&mark, p + 12, 4);
  if (load_u32(p + 8) != kFormatVersion || mark != kByteOrderMark) return std::nullopt;
  if (load_u64(p + 16) != size) return std::nullopt;
  const uint32_t section_count = load_u32(p + 24);
  const uint32_t digest_count = load_u32(p + 28);
  if (section_count > kMaxSections || digest_count > kMaxDigests) return std::nullopt;
  // The counts are capped above, so the tables end at most at 48 + 64·24 + 256·32 = 9776 bytes and
  // this sum cannot overflow.
  const size_t tables =
      kHeaderSize + size_t{digest_count} * kDigestSize + size_t{section_count} * kSectionRecordSize;
  if (tables > size) return std::nullopt;

  // The writer summed these bytes while its checksum field was still zero, so bytes 32 to 40 are
  // replaced by eight zeros here.
  Checksum header;
  header.update(p, 32);
  const unsigned char zero[8] = {};
  header.update(zero, 8);
  header.update(p + 40, tables - 40);
  if (header.value() != load_u64(p + 32)) return std::nullopt;

  Image image;
  const unsigned char* d = p + kHeaderSize;
  // The section records follow the digest records directly, so d runs on from one table into the
  // next.
  for (uint32_t i = 0; i < digest_count; ++i, d += kDigestSize) {
    FileDigest digest;
    digest.present = load_u32(d + 4) != 0;
    digest.size = load_u64(d + 8);
    digest.checksum = load_u64(d + 16);
    image.digests_.emplace_back(load_u32(d), digest);
  }
  for (uint32_t i = 0; i < section_count; ++i, d += kSectionRecordSize) {
    const uint32_t group = load_u32(d + 4);
    const uint64_t offset = load_u64(d + 8);
    const uint64_t length = load_u64(d + 16);
    if (group > static_cast<uint32_t>(Group::late)) return std::nullopt;
    // length is compared with size - offset, not offset + length with size, so a huge length
    // cannot wrap around and pass.
    if (offset % 8 != 0 || offset < tables || offset > size || length > size - offset)
      return std::nullopt;
    image.sections_.push_back({load_u32(d), static_cast<Group>(group), static_cast<size_t>(offset),
                               static_cast<size_t>(length), load_u64(d + 24)});
  }
  image.bytes_ = std::move(bytes);
  return image;
}

std::optional<FileDigest> Image::digest(uint32_t file) const noexcept {
  for (const auto& [f, d] : digests_)
    if (f == file) return d;
  return std::nullopt;
}

std::string_view Image::section(uint32_t id) const noexcept {
  for (const SectionRecord& s : sections_)
    if (s.id == id) return bytes_->bytes().substr(s.offset, s.size);
  return {};
}

// A group with no sections passes.
bool Image::verify(Group group) const {
  for (const SectionRecord& s : sections_)
    if (s.group == group && bytes_->checksum(s.offset, s.size) != s.checksum) return false;
  return true;
}

void Image::prefetch(Group group) const noexcept {
  for (const SectionRecord& s : sections_)
    if (s.group == group) bytes_->prefetch(s.offset, s.size);
}

std::vector<uint32_t> build_hash_slots(const std::vector<uint64_t>& hashes,
                                       unsigned max_load_percent) {
  // The smallest power of two from 16 up that keeps the load within the limit: 20 hashes at 50
  // percent give 64 slots, since 32·50 = 1600 < 2000 but 64·50 = 3200.
  size_t count = 16;
  while (count * max_load_percent < hashes.size() * 100) count *= 2;
  std::vector<uint32_t> slots(count * 2, 0);
  const size_t mask = count - 1;
  for (size_t id = 0; id < hashes.size(); ++id) {
    const auto h = static_cast<uint32_t>(hashes[id]);
    size_t i = h & mask;
    while (slots[2 * i + 1] != 0) i = (i + 1) & mask;
    slots[2 * i] = h;
    // Ids are stored plus one so that 0 keeps meaning a free slot, where HashSlots::find stops
    // probing.
    slots[2 * i + 1] = static_cast<uint32_t>(id + 1);
  }
  return slots;
}

}  // namespace wubi_pinyin::image
