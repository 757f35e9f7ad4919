/*
 * Makes the read-only byte stores behind images, a private mapping of a file or an aligned copy,
 * and serves checksums and read-ahead over their ranges.
 */
#include "image/image_bytes.h"

#include <cerrno>
#include <cstring>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "image/checksum.h"
#include "text/file_open.h"

namespace wubi_pinyin::image {

std::shared_ptr<const ImageBytes> ImageBytes::map_file(const std::string& path) {
  const int fd = text::open_regular_for_read(path);
  if (fd < 0) return nullptr;
  struct stat st {};
  // An empty file cannot be mapped, and a size beyond size_t could not be addressed.
  if (::fstat(fd, &st) != 0 || st.st_size <= 0 || static_cast<uintmax_t>(st.st_size) > SIZE_MAX) {
    ::close(fd);
    return nullptr;
  }
  const auto size = static_cast<size_t>(st.st_size);
  void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (p == MAP_FAILED) {
    ::close(fd);
    return nullptr;
  }
  std::shared_ptr<ImageBytes> bytes(new ImageBytes());
  bytes->data_ = p;
  bytes->size_ = size;
  // The descriptor stays open until the destructor, so that checksum can read through it.
  bytes->fd_ = fd;
  return bytes;
}

std::shared_ptr<const ImageBytes> ImageBytes::from_buffer(std::string_view in) {
  std::shared_ptr<ImageBytes> bytes(new ImageBytes());
  // Storage of 64-bit words keeps the bytes 8-byte aligned: 13 bytes take 2 words; an empty input
  // allocates nothing and skips the copy.
  bytes->owned_.resize((in.size() + 7) / 8);
  if (!in.empty()) std::memcpy(bytes->owned_.data(), in.data(), in.size());
  bytes->data_ = bytes->owned_.data();
  bytes->size_ = in.size();
  return bytes;
}

ImageBytes::~ImageBytes() {
  if (fd_ >= 0) {
    ::munmap(const_cast<void*>(data_), size_);
    ::close(fd_);
  }
}

uint64_t ImageBytes::checksum(size_t offset, size_t size) const {
  Checksum sum;
  if (fd_ < 0) {
    sum.update(data() + offset, size);
    return sum.value();
  }
  // Touching the mapping would keep every page resident in this process;
  // reading through the descriptor leaves them in the system's cache only.
  constexpr size_t kChunk = size_t{1} << 18;
  std::vector<char> buffer(kChunk);
  // The checksum does not depend on how its input is cut, so reading in 256 KiB chunks gives the
  // same value as one pass.
  while (size > 0) {
    const size_t want = size < kChunk ? size : kChunk;
    const ssize_t got = ::pread(fd_, buffer.data(), want, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // The file shrank under the mapping: no checksum can match.
      sum.update("\xff", 1);
      break;
    }
    sum.update(buffer.data(), static_cast<size_t>(got));
    offset += static_cast<size_t>(got);
    size -= static_cast<size_t>(got);
  }
  return sum.value();
}

void ImageBytes::prefetch(size_t offset, size_t size) const noexcept {
  if (fd_ < 0 || size == 0) return;
  const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  // madvise needs a page-aligned start, so the range moves down to its page and grows by the same
  // amount: with 4096-byte pages, offset 5000 and size 100 become start 4096, length 1004. The
  // result is ignored; the call only hints.
  const size_t start = offset / page * page;
  (void)::madvise(const_cast<unsigned char*>(data()) + start, size + (offset - start),
                  MADV_WILLNEED);
}

}  // namespace wubi_pinyin::image
