/*
 * Opens files so that neither the open nor a later read can hang on something that is not a
 * regular file. open_retry opens with O_NONBLOCK and retries on EINTR, then keep_if_regular checks
 * the result with fstat, closes anything else, and clears O_NONBLOCK again. read_whole_file builds
 * on this by reserving the size fstat reports and reading 64 KiB blocks until end of file.
 */
#include "text/file_open.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wubi_pinyin::text {

namespace {

// Keeps a descriptor only when it names a regular file, and makes its reads
// and writes blocking again (O_NONBLOCK only served the open).
int keep_if_regular(int fd) noexcept {
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) (void)::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return fd;
}

int open_retry(const char* path, int flags, mode_t mode) noexcept {
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

int open_regular_for_read(const std::string& path) noexcept {
  return open_regular(path, O_RDONLY);
}

int open_regular(const std::string& path, int flags, unsigned mode) noexcept {
  return keep_if_regular(open_retry(path.c_str(), flags, static_cast<mode_t>(mode)));
}

bool read_whole_file(const std::string& path, std::string& out) {
  out.clear();
  const int fd = open_regular_for_read(path);
  if (fd < 0) return false;
  struct stat st {};
  // The reserve is only a hint: a file that grows or shrinks while it is read is still read up to
  // its real end.
  if (::fstat(fd, &st) == 0 && st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
  bool ok = true;
  char buf[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buf, sizeof buf);
    if (got > 0) {
      out.append(buf, static_cast<size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    // A zero read is end of file and counts as success; any other error gives false but leaves the
    // bytes already read in out.
    ok = got == 0;
    break;
  }
  ::close(fd);
  return ok;
}

}  // namespace wubi_pinyin::text
