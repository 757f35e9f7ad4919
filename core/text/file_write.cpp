#include "text/file_write.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "text/file_open.h"
#include "text/string_hash.h"

namespace wubi_pinyin::text {

namespace {

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Opens the temporary file of a replacement, truncated. The name is ours: a
// FIFO, link or device found there (left by someone else) is removed first,
// never written through.
int open_temporary(const std::string& tmp) {
  int fd = open_regular(tmp, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0666);
  if (fd >= 0) return fd;
  struct stat st {};
  if (::lstat(tmp.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) return -1;
  if (::unlink(tmp.c_str()) != 0) return -1;
  return open_regular(tmp, O_WRONLY | O_CREAT | O_EXCL, 0666);
}

}  // namespace

bool append_line(const std::string& path, std::string_view text) {
  // Reading the last byte needs read access; a file the engine may append to
  // but not read still gets the line, started afresh in case the last one
  // was torn.
  bool readable = true;
  int fd = open_regular(path, O_RDWR | O_APPEND | O_CREAT, 0666);
  if (fd < 0) {
    readable = false;
    fd = open_regular(path, O_WRONLY | O_APPEND | O_CREAT, 0666);
  }
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0;
  if (ok) {
    std::string line;
    line.reserve(text.size() + 2);
    if (st.st_size > 0) {
      char last = '\n';
      if (!readable || (::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n'))
        line.push_back('\n');
    }
    line.append(text);
    line.push_back('\n');
    ok = write_all(fd, line);
    // A partial line would break the record that follows it at the next
    // start: take it back.
    if (!ok) {
      [[maybe_unused]] const int undone = ::ftruncate(fd, st.st_size);
    }
  }
  ::close(fd);
  return ok;
}

namespace {

// Writes the content into the open temporary file `tmp` and renames it over
// `path`; on any failure the temporary file goes and `path` is untouched.
// No fsync: the rename alone already guarantees that a reader (or the next
// start after a crash of this process) sees either the old or the new
// complete file.
bool write_and_rename(int fd, const std::string& tmp, const std::string& path,
                      std::string_view content) {
  bool ok = write_all(fd, content);
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

}  // namespace

bool replace_file(const std::string& path, std::string_view content) {
  const std::string tmp = path + ".tmp";
  const int fd = open_temporary(tmp);
  if (fd < 0) return false;
  return write_and_rename(fd, tmp, path, content);
}

namespace {

// Removes "<name>.<pid>-<n>.tmp" files beside `path` whose process is gone.
void remove_orphaned_temporaries(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
  const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".";
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(prefix) || !name.ends_with(".tmp")) continue;
    const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - 4);
    long pid = 0;
    const auto [end, err] = std::from_chars(middle.data(), middle.data() + middle.size(), pid);
    if (err != std::errc() || end == middle.data() || *end != '-' || pid <= 0) continue;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
      std::filesystem::remove(entry.path(), ec);
  }
}

}  // namespace

bool replace_file_privately(const std::string& path, std::string_view content) {
  remove_orphaned_temporaries(path);
  // A number from this thread and the clock; O_EXCL makes a name taken by
  // another writer fail, and the next try uses another number.
  uint64_t nonce =
      std::hash<std::thread::id>{}(std::this_thread::get_id()) ^
      static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  std::string tmp;
  int fd = -1;
  for (int attempt = 0; attempt < 8 && fd < 0; ++attempt, nonce = mix_bits(nonce + 1)) {
    tmp = path + "." + std::to_string(::getpid()) + "-" + std::to_string(nonce % 1000000007u) +
          ".tmp";
    fd = open_regular(tmp, O_WRONLY | O_CREAT | O_EXCL, 0666);
  }
  if (fd < 0) return false;
  return write_and_rename(fd, tmp, path, content);
}

}  // namespace wubi_pinyin::text
