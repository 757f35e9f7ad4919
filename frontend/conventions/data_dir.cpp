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

void provide_image(const std::string& data_dir, const std::string& system_dir) {
  const std::string local = path_in(data_dir, kLexiconImage);
  // Anything already at the name, even a broken link, is left to the
  // engine, which checks it and recompiles when it does not fit.
  struct stat st {};
  if (::lstat(local.c_str(), &st) == 0 || errno != ENOENT) return;
  // Without an installed image the copy finds no source and does nothing.
  (void)copy_over(path_in(system_dir, kLexiconImage), local);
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
