#include "data_dir.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "file_copy.h"

namespace quvo_front {

namespace {

std::string path_in(const std::string& dir, std::string_view name) {
  std::string path = dir;
  path += '/';
  path += name;
  return path;
}

bool later(const timespec& a, const timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

void provide_image(const std::string& data_dir, const std::string& system_dir) {
  const std::string local = path_in(data_dir, kLexiconImage);
  const std::string installed = path_in(system_dir, kLexiconImage);
  struct stat here {};
  if (::lstat(local.c_str(), &here) != 0) {
    if (errno != ENOENT) return;
  } else {
    // An image here is the engine's own; it is replaced only when it is a
    // regular file and the installed one was put in place after it was
    // written (an install or upgrade, whose base files it was compiled
    // from). Anything else, even a broken link, is left to the engine,
    // which checks the image against the text files and recompiles it when
    // it does not fit. The status-change time is what a package manager
    // cannot carry over from the build, unlike the modification time.
    struct stat there {};
    if (!S_ISREG(here.st_mode) || ::stat(installed.c_str(), &there) != 0 ||
        !later(there.st_ctim, here.st_mtim))
      return;
  }
  // Without an installed image the copy finds no source and does nothing.
  (void)copy_over(installed, local);
}

}  // namespace

std::string user_data_dir(std::string_view system_dir) {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return std::string(system_dir);
  std::string dir = home;
  dir += kUserDataSuffix;
  return dir;
}

void prepare_data_dir(const std::string& data_dir, const std::string& system_dir) {
  if (data_dir == system_dir) return;
  std::error_code ec;
  std::filesystem::create_directories(data_dir, ec);
  ec.clear();
  if (!std::filesystem::exists(system_dir, ec) || ec) return;
  for (const std::string_view name : kBaseDictionaries)
    (void)copy_over(path_in(system_dir, name), path_in(data_dir, name));
  provide_image(data_dir, system_dir);
}

}  // namespace quvo_front
