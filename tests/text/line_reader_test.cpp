/*
 * Checks how read_lines and read_lines_in cut bytes into lines: LF and CRLF end a line, a lone CR
 * stays inside it, and a last line without LF still counts. A line of invalid UTF-8 is dropped or
 * ends the read, depending on InvalidLine. A line over kMaxLine is passed over in both modes. Each
 * test writes its bytes into a TempDir file and collects the lines through lines_of.
 */
#include "text/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

using wubi_pinyin::text::InvalidLine;
using wubi_pinyin::text::read_lines;

namespace {

// Copies every line the callback gets into an owned string, so the lines can be compared after
// read_lines has returned.
std::vector<std::string> lines_of(const std::string& path, InvalidLine mode) {
  std::vector<std::string> out;
  read_lines(path, mode, [&](std::string_view l) { out.emplace_back(l); });
  return out;
}

}  // namespace

TEST(LineReader, LineEndsAndLastLineWithoutLf) {
  quvo_test::TempDir dir;
  struct Case {
    const char* bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},           {"a\nb\n", {"a", "b"}}, {"a\r\nb", {"a", "b"}}, {"a\rb\n", {"a\rb"}},
      {"\n\n", {"", ""}}, {"x\r", {"x\r"}},
  };
  // The cases show that a CR counts only right before an LF: "a\r\nb" gives "a" and "b", but "x\r"
  // keeps its CR. "\n\n" gives two empty lines.
  for (const auto& c : cases) {
    const std::string p = dir.write("f", c.bytes);
    EXPECT_EQ(lines_of(p, InvalidLine::skip), c.lines) << c.bytes;
  }
}

TEST(LineReader, InvalidUtf8SkipsOrStops) {
  quvo_test::TempDir dir;
  const std::string p = dir.write("f", "a\n\xff\xfe\nb\n\xed\xa0\x80\nc");
  EXPECT_EQ(lines_of(p, InvalidLine::skip), (std::vector<std::string>{"a", "b", "c"}));
  // In stop mode the read ends at the first invalid line, so the valid "b" and "c" after it are
  // never returned.
  EXPECT_EQ(lines_of(p, InvalidLine::stop), (std::vector<std::string>{"a"}));
}

TEST(LineReader, MissingFileAndDirectory) {
  quvo_test::TempDir dir;
  bool called = false;
  // A missing file makes read_lines return false without calling the callback.
  EXPECT_FALSE(read_lines(dir.file("missing"), InvalidLine::skip, [&](auto) { called = true; }));
  // A directory opens but every read fails: the reader stops at once.
  read_lines(dir.str(), InvalidLine::skip, [&](auto) { called = true; });
  EXPECT_FALSE(called);
}

TEST(LineReader, LinesAcrossBufferBoundaryAndHugeLine) {
  quvo_test::TempDir dir;
  std::string content;
  const std::string long_line(20000, 'x');
  content += long_line + "\n";
  // Ten bytes over kMaxLine; the 20000-byte line before it is under the limit, since it comes back
  // whole.
  content += std::string(wubi_pinyin::text::LineReader::kMaxLine + 10, 'y') + "\n";
  content += "tail";
  const std::string p = dir.write("f", content);
  // A line too long to be a record is passed over in either mode; the
  // lines after it are read.
  EXPECT_EQ(lines_of(p, InvalidLine::skip), (std::vector<std::string>{long_line, "tail"}));
  EXPECT_EQ(lines_of(p, InvalidLine::stop), (std::vector<std::string>{long_line, "tail"}));
  // The same rules for text held in memory.
  std::vector<std::string> in_memory;
  wubi_pinyin::text::read_lines_in(content, InvalidLine::stop,
                                   [&](std::string_view l) { in_memory.emplace_back(l); });
  EXPECT_EQ(in_memory, (std::vector<std::string>{long_line, "tail"}));
}
