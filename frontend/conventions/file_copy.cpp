#include "file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace quvo_front {

namespace {

// A descriptor closed when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd) noexcept : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  [[nodiscard]] int get() const noexcept { return fd_; }
  // Closes now and says whether closing reported no error.
  bool close() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

// Opens a file for reading only when it is a regular file; `st` receives
// its status. The open never waits on a FIFO's writer (O_NONBLOCK, which
// reads of a regular file then ignore), and a FIFO or a device is refused.
int open_regular_for_read(const std::string& path, struct stat& st) noexcept {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

bool write_all(int fd, const char* data, size_t size) noexcept {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Reads up to `size` bytes, fewer only at the end of the file; -1 on error.
ssize_t read_full(int fd, char* data, size_t size) noexcept {
  size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, data + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

bool copy_bytes(int from, int to) {
  std::vector<char> buffer(size_t{1} << 16);
  for (;;) {
    const ssize_t n = read_full(from, buffer.data(), buffer.size());
    if (n < 0) return false;
    if (n == 0) return true;
    if (!write_all(to, buffer.data(), static_cast<size_t>(n))) return false;
  }
}

}  // namespace

bool copy_over(const std::string& from, const std::string& to) {
  struct stat st {};
  Fd source(open_regular_for_read(from, st));
  if (source.get() < 0) return false;
  // A name of its own for every copy: two processes preparing the same
  // directory never write into each other's temporary file.
  std::string tmp = to + ".tmp-XXXXXX";
  Fd target(::mkostemp(tmp.data(), O_CLOEXEC));
  if (target.get() < 0) return false;
  bool ok =
      copy_bytes(source.get(), target.get()) && ::fchmod(target.get(), st.st_mode & 0777) == 0;
  ok = target.close() && ok;
  if (ok) ok = ::rename(tmp.c_str(), to.c_str()) == 0;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

}  // namespace quvo_front
