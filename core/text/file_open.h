#pragma once

#include <string>

namespace wubi_pinyin::text {

// Opens a regular file for reading. The open itself never waits (a FIFO
// without a writer would block a plain open), and anything that is not a
// regular file (a directory, a FIFO, a device such as /dev/zero) is refused,
// so a reader can neither hang nor spin on it. Returns the descriptor, or -1.
[[nodiscard]] int open_regular_for_read(const std::string& path) noexcept;

// The same for any access: `flags` as for open(2) (O_WRONLY | O_APPEND |
// O_CREAT, O_RDWR, ...), `mode` for a file it creates.
[[nodiscard]] int open_regular(const std::string& path, int flags, unsigned mode = 0) noexcept;

// Reads a whole regular file into `out` (replacing its content). False when
// the file cannot be opened as above or a read fails.
bool read_whole_file(const std::string& path, std::string& out);

}  // namespace wubi_pinyin::text
