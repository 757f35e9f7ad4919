#include "freq/freq_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

using wubi_pinyin::freq::Freq;
using wubi_pinyin::freq::FreqWriter;

namespace {

std::vector<std::string> sorted_lines(const std::string& content) {
  std::vector<std::string> lines;
  std::istringstream in(content);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

}  // namespace

// The writer reads its store from the bytes the engine's store came from,
// then gets only changes; the file always ends up holding the store as the
// engine has it.
TEST(FreqWriter, ChangesHandedOverReachTheFile) {
  quvo_test::TempDir dir;
  const std::string path = dir.file("user.freq");
  const std::string loaded = "旧\t3\n词\t1\n词\t1\n";
  Freq store;
  store.load_bytes(loaded);
  FreqWriter writer(path, loaded);
  writer.submit({});
  ASSERT_TRUE(writer.flush());
  EXPECT_EQ(sorted_lines(quvo_test::read_file(path)), (std::vector<std::string>{"旧\t3", "词\t1"}));

  store.bump("词");
  store.bump("新");
  writer.submit(store.take_changes());
  store.bump("新");
  writer.submit(store.take_changes());
  ASSERT_TRUE(writer.flush());
  EXPECT_EQ(sorted_lines(quvo_test::read_file(path)),
            (std::vector<std::string>{"新\t2", "旧\t3", "词\t2"}));

  store.bump("末");
  EXPECT_TRUE(writer.finish(store.take_changes()));
  EXPECT_EQ(quvo_test::read_file(path).find("末\t1\n") != std::string::npos, true);
  EXPECT_FALSE(quvo_test::file_exists(path + ".tmp"));
}

// A write that fails is made again at the next hand-over or at the end.
TEST(FreqWriter, AFailedWriteIsRetried) {
  quvo_test::TempDir dir;
  const std::string path = dir.file("user.freq");
  std::filesystem::create_directory(path + ".tmp");  // blocks the temporary file
  Freq store;
  FreqWriter writer(path, "");
  store.bump("词");
  writer.submit(store.take_changes());
  EXPECT_FALSE(writer.flush());
  EXPECT_FALSE(quvo_test::file_exists(path));
  std::filesystem::remove(path + ".tmp");
  EXPECT_TRUE(writer.finish({}));
  EXPECT_EQ(quvo_test::read_file(path), "词\t1\n");
}
