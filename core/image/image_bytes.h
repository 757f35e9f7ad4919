#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace wubi_pinyin::image {

// The bytes of a compiled lexicon image, read-only for their whole life:
// either a file mapped into memory (its pages are read on demand, shared with
// every process that maps the same file and given back under memory
// pressure) or a buffer built in memory. Shared between the engine record
// and the build thread through std::shared_ptr<const ImageBytes>: nothing in
// it ever changes, so sharing it shares no state.
class ImageBytes {
 public:
  // Maps a regular file read-only; nothing when it cannot be opened or
  // mapped, or is empty.
  [[nodiscard]] static std::shared_ptr<const ImageBytes> map_file(const std::string& path);
  // Takes over bytes built in memory (8-byte aligned storage).
  [[nodiscard]] static std::shared_ptr<const ImageBytes> from_buffer(std::string_view bytes);

  ~ImageBytes();
  ImageBytes(const ImageBytes&) = delete;
  ImageBytes& operator=(const ImageBytes&) = delete;

  [[nodiscard]] std::string_view bytes() const noexcept {
    return {static_cast<const char*>(data_), size_};
  }
  [[nodiscard]] const unsigned char* data() const noexcept {
    return static_cast<const unsigned char*>(data_);
  }
  [[nodiscard]] size_t size() const noexcept { return size_; }

  // Checksum of a range, computed without making its pages part of this
  // process's resident memory (a mapped file is read through the descriptor
  // instead). The range must lie inside the bytes.
  [[nodiscard]] uint64_t checksum(size_t offset, size_t size) const;

  // Asks the system to read a range ahead into its cache (mapped files only).
  void prefetch(size_t offset, size_t size) const noexcept;

 private:
  ImageBytes() = default;

  const void* data_ = nullptr;
  size_t size_ = 0;
  int fd_ = -1;                  // a mapped file, kept open for checksums
  std::vector<uint64_t> owned_;  // a buffer built in memory
};

using ImagePtr = std::shared_ptr<const ImageBytes>;

}  // namespace wubi_pinyin::image
