#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/word_index.h"
#include "pinyin/pinyin_data.h"
#include "text/utf8.h"

using wubi_pinyin::engine::build_word_index;
using wubi_pinyin::engine::derive_pinyin;
using wubi_pinyin::engine::WordIndex;
using wubi_pinyin::pinyin::PinyinData;

namespace {

// Word, pinyin, code and entry of every record, as owned strings.
using Record = std::tuple<std::string, std::string, std::string, uint32_t, bool>;

std::vector<Record> owned_records(const WordIndex& index, const PinyinData& data) {
  std::vector<Record> out;
  for (const auto& r : index.records(data))
    out.emplace_back(r.word, r.pinyin, r.code, r.entry.index, r.entry.base);
  return out;
}

// A word list of `n` two-character words: "py<i>" and a word made of
// characters above U+4E00, some filed twice under two keys.
std::string word_list(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) {
    const auto ch = [](int v) {
      return wubi_pinyin::text::encode_utf8(0x4e00 + static_cast<char32_t>(v % 0x5000));
    };
    const std::string word = ch(i) + ch(i * 7 + 3);
    text += "py" + std::to_string(n - i) + " " + word + " c" + std::to_string(i % 97) + " " +
            std::to_string(i) + "\n";
    if (i % 5 == 0) text += "aa" + std::to_string(i) + " " + word + "\n";
  }
  return text;
}

}  // namespace

// The index keeps no text of its own: what it reads out of its lexicon must
// not change when that lexicon learns phrases (its entries re-sorted, its
// strings spread over new chunks) and is moved.
TEST(WordIndex, RecordsSurviveGrowthAndMoveOfTheirLexicon) {
  PinyinData data;
  data.load_words_text(word_list(6000));
  derive_pinyin(data, {});
  const WordIndex index = build_word_index(data);
  const std::vector<Record> before = owned_records(index, data);
  ASSERT_EQ(before.size(), index.size());
  ASSERT_EQ(before.size(), 6000u);
  // Each word's record is its first pair in key order: "aa…" before "py…".
  for (const Record& r : before) {
    const bool twice = std::get<2>(r).empty();
    EXPECT_EQ(std::get<1>(r).substr(0, 2), twice ? "aa" : "py") << std::get<0>(r);
  }

  for (int i = 0; i < 3000; ++i)
    ASSERT_TRUE(data.add_user_phrase("新词" + std::to_string(i), "a" + std::to_string(i)));
  const PinyinData moved = std::move(data);
  EXPECT_EQ(owned_records(index, moved), before);

  // A prefix walk meets exactly the records whose word starts with it.
  const std::string prefix = std::get<0>(before[before.size() / 2]).substr(0, 3);
  std::vector<Record> expected;
  for (const Record& r : before)
    if (std::get<0>(r).starts_with(prefix)) expected.push_back(r);
  std::vector<Record> walked;
  index.for_each_with_prefix(moved, prefix, [&](const auto& r) {
    walked.emplace_back(r.word, r.pinyin, r.code, r.entry.index, r.entry.base);
    return true;
  });
  EXPECT_EQ(walked, expected);
  EXPECT_FALSE(walked.empty());

  // An index built from nothing walks nothing, whatever lexicon it is given.
  EXPECT_TRUE(WordIndex{}.records(moved).empty());
}
