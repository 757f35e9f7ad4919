#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "conventions/scratch_dir.h"

namespace quvo_test {

// A fresh directory under the system temporary directory, removed with
// everything in it when the object goes out of scope.
class TempDir {
 public:
  TempDir() : dir_("quvo-test-"), path_(dir_.path()) {
    if (dir_.path().empty()) throw std::runtime_error("mkdtemp failed");
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  [[nodiscard]] std::string str() const { return path_.string(); }
  // Path of a file in the directory.
  [[nodiscard]] std::string file(std::string_view name) const { return (path_ / name).string(); }

  // Writes a file with exactly these bytes and returns its path.
  std::string write(std::string_view name, std::string_view bytes) const {
    const std::string p = file(name);
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p;
  }

 private:
  quvo_front::ScratchDir dir_;
  std::filesystem::path path_;
};

// Whole content of a file, or the empty string when it cannot be read.
inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline bool file_exists(const std::string& path) {
  return std::filesystem::exists(path);
}

// The content of a file once it equals `expected`, or its content after
// `seconds` (files written by a writer thread arrive a moment later).
inline std::string read_file_when(const std::string& path, std::string_view expected,
                                  double seconds = 5) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  std::string content = read_file(path);
  while (content != expected && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    content = read_file(path);
  }
  return content;
}

}  // namespace quvo_test
