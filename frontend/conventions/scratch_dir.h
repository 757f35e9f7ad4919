// A throwaway directory: made fresh and private, removed with everything in
// it when the object goes. Scripted quvo-cli runs work in one; tests, fuzz
// targets and benchmarks keep their fixture files in one.
#pragma once

#include <string>
#include <string_view>

namespace quvo_front {

// Where throwaway directories go by default: $TMPDIR when set and not empty,
// else /tmp.
[[nodiscard]] std::string temp_base();

class ScratchDir {
 public:
  // Makes `base`/`prefix`XXXXXX (mode 0700). path() is empty when no
  // directory could be made.
  explicit ScratchDir(std::string_view prefix, std::string_view base = temp_base());
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  [[nodiscard]] const std::string& path() const noexcept { return path_; }
  // The path of a file in the directory.
  [[nodiscard]] std::string file(std::string_view name) const;

 private:
  std::string path_;
};

}  // namespace quvo_front
