#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/utf8.h"

namespace wubi_pinyin::text {

// What a reader does with a line that is not valid UTF-8.
enum class InvalidLine { skip, stop };

// Reads a text file line by line through an 8192-byte buffer. A line ends at
// LF; a CR right before the LF is dropped; a last line without LF is a line
// too. A read error ends the reading (it is never retried), and so does, with
// InvalidLine::stop, the first line that is not valid UTF-8. Lines longer
// than kMaxLine bytes cannot be real records: they are passed over (never
// held in memory whole) and reading goes on.
class LineReader {
 public:
  static constexpr size_t kBufferSize = 8192;
  static constexpr size_t kMaxLine = size_t{1} << 20;

  LineReader(const std::string& path, InvalidLine on_invalid);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  [[nodiscard]] bool is_open() const noexcept { return fd_ >= 0; }

  // The next line, valid until the following call. False at the end of the
  // file, after a read error, or at an invalid line under InvalidLine::stop.
  [[nodiscard]] bool next(std::string_view& line);

 private:
  // Reads the next raw line into line_; false when nothing is left.
  bool next_raw(bool& too_long);
  bool fill();

  int fd_ = -1;
  InvalidLine on_invalid_;
  bool done_ = false;
  char buffer_[kBufferSize];
  size_t begin_ = 0;
  size_t end_ = 0;
  std::string line_;
};

// Calls on_line(std::string_view) for every line of the file. Returns false
// when the file could not be opened.
template <class F>
bool read_lines(const std::string& path, InvalidLine on_invalid, F&& on_line) {
  LineReader reader(path, on_invalid);
  if (!reader.is_open()) return false;
  std::string_view line;
  while (reader.next(line)) on_line(line);
  return true;
}

// The same reading rules for text already in memory (a file read once and
// used twice, or the part of a file after a known prefix): on_line is called
// for every line as LineReader would give it.
template <class F>
void read_lines_in(std::string_view bytes, InvalidLine on_invalid, F&& on_line) {
  while (!bytes.empty()) {
    const size_t lf = bytes.find('\n');
    std::string_view line = bytes.substr(0, lf);
    bytes.remove_prefix(lf == std::string_view::npos ? bytes.size() : lf + 1);
    // The length limit counts a CR, which is dropped only before an LF, as
    // LineReader does.
    if (line.size() > LineReader::kMaxLine) continue;
    if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (is_valid_utf8(line)) {
      on_line(line);
    } else if (on_invalid == InvalidLine::stop) {
      return;
    }
  }
}

}  // namespace wubi_pinyin::text
