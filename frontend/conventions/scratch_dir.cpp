/*
 * Makes a unique private directory with mkdtemp and removes its whole tree on destruction; a
 * failed creation leaves the path empty, which the destructor skips.
 */
#include "scratch_dir.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

namespace quvo_front {

std::string temp_base() {
  const char* tmp = std::getenv("TMPDIR");
  return (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
}

ScratchDir::ScratchDir(std::string_view prefix, std::string_view base) {
  std::string pattern(base);
  pattern += '/';
  pattern += prefix;
  pattern += "XXXXXX";
  // mkdtemp fills the XXXXXX in place, so the pattern becomes the path only on success.
  if (::mkdtemp(pattern.data()) != nullptr) path_ = std::move(pattern);
}

ScratchDir::~ScratchDir() {
  if (path_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string ScratchDir::file(std::string_view name) const {
  std::string p = path_;
  p += '/';
  p += name;
  return p;
}

}  // namespace quvo_front
