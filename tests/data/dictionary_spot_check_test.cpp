// Spot checks of what a user sees from an engine built on the shipped base
// dictionaries: common Wubi codes, common pinyin, readings, whole sentences,
// and emoji keys that never push ordinary typing off the first place.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core.h"
#include "engine/lexicon_image.h"
#include "support/temp_dir.h"
#include "text/line_reader.h"
#include "text/utf8.h"
#include "text/white_space.h"

using wubi_pinyin::engine::CandidateList;
using wubi_pinyin::engine::Core;
using wubi_pinyin::engine::Mode;
namespace pinyin = wubi_pinyin::pinyin;
namespace text = wubi_pinyin::text;

namespace {

constexpr std::string_view kSentence = "整句";

// One engine on a copy of the base dictionaries (the engine writes its own
// files into its data directory; the source tree stays untouched).
class ShippedEngine : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<quvo_test::TempDir>();
    for (std::string_view name : wubi_pinyin::engine::kBaseDictionaries)
      std::filesystem::copy_file(std::string(QUVO_DICT_DIR) + "/" + std::string(name),
                                 dir_->path() / name);
    core_ = Core::new_sync(dir_->str());
  }
  static void TearDownTestSuite() {
    core_.reset();
    dir_.reset();
  }

  static CandidateList candidates(Mode mode, bool scheme98, std::string_view input) {
    core_->mode = mode;
    core_->scheme98 = scheme98;
    core_->input = std::string(input);
    CandidateList list = core_->candidates();
    core_->input.clear();
    return list;
  }

  static std::string texts(const CandidateList& list, size_t n = 8) {
    std::string out;
    for (size_t i = 0; i < list.size() && i < n; ++i) out += list[i].text + " ";
    return out;
  }

  static std::unique_ptr<quvo_test::TempDir> dir_;
  static std::unique_ptr<Core> core_;
};

std::unique_ptr<quvo_test::TempDir> ShippedEngine::dir_;
std::unique_ptr<Core> ShippedEngine::core_;

struct TypingCase {
  std::string_view what;
  Mode mode;
  bool scheme98;
  std::string_view input;
  std::string_view expected;
  size_t within;  // the expected text stands among the first `within`
};

}  // namespace

TEST_F(ShippedEngine, CommonTypingGivesTheExpectedWordNearTheTop) {
  const TypingCase cases[] = {
      {"Wubi 86 word", Mode::wubi, false, "wqvb", "你好", 1},
      {"Wubi 86 word", Mode::wubi, false, "khlg", "中国", 1},
      {"Wubi 86 one-letter code", Mode::wubi, false, "r", "的", 1},
      {"Wubi 86 one-letter code", Mode::wubi, false, "q", "我", 1},
      {"Wubi 86 one-letter code", Mode::wubi, false, "k", "中", 1},
      {"Wubi 86 one-letter code", Mode::wubi, false, "g", "一", 1},
      {"Wubi 98 one-letter code", Mode::wubi, true, "q", "我", 1},
      {"Wubi 98 word", Mode::wubi, true, "wqvb", "你好", 1},
      {"Pinyin word", Mode::pinyin, false, "nihao", "你好", 1},
      {"Pinyin word", Mode::pinyin, false, "women", "我们", 1},
      {"Pinyin word", Mode::pinyin, false, "zhongguo", "中国", 1},
      {"Pinyin word with an override reading", Mode::pinyin, false, "yinhang", "银行", 3},
      {"Pinyin word with an override reading", Mode::pinyin, false, "changcheng", "长城", 3},
      {"Pinyin syllable", Mode::pinyin, false, "de", "的", 1},
      {"Pinyin syllable", Mode::pinyin, false, "shi", "是", 1},
      {"Pinyin syllable", Mode::pinyin, false, "wo", "我", 1},
      {"Pinyin initials", Mode::pinyin, false, "nh", "你好", 5},
      {"Pinyin syllable in the v spelling", Mode::pinyin, false, "lv", "绿", 3},
      {"Pinyin initials of a greeting", Mode::pinyin, false, "nh", "你好", 1},
      {"Pinyin initials", Mode::pinyin, false, "wm", "我们", 1},
      {"Pinyin initials", Mode::pinyin, false, "sj", "时间", 1},
      {"Pinyin word", Mode::pinyin, false, "yixia", "一下", 1},
      {"Pinyin word", Mode::pinyin, false, "shijian", "时间", 1},
      {"Pinyin word", Mode::pinyin, false, "xiexie", "谢谢", 1},
      {"Pinyin word", Mode::pinyin, false, "mashang", "马上", 1},
      {"Pinyin word the models cut in two", Mode::pinyin, false, "hele", "喝了", 1},
      {"Pinyin word of documents", Mode::pinyin, false, "jianju", "间距", 1},
      {"Pinyin word of documents", Mode::pinyin, false, "yangshi", "样式", 1},
      {"Pinyin word of documents", Mode::pinyin, false, "wenjian", "文件", 1},
      {"Wubi 86 word", Mode::wubi, false, "wqwu", "你们", 1},
      {"Wubi 86 word", Mode::wubi, false, "trwu", "我们", 1},
      {"Wubi 86 character, full code", Mode::wubi, false, "kdmy", "顺", 1},
      {"Wubi 86 character, full code", Mode::wubi, false, "utem", "颜", 1},
      {"Wubi 86 two-letter code", Mode::wubi, false, "wq", "你", 1},
      {"Wubi 98 word", Mode::wubi, true, "trwu", "我们", 1},
      {"Wubi 98 word", Mode::wubi, true, "khlg", "中国", 1},
      // English keywords keep their emoji beside hundreds of thousands of
      // phrases whose pinyin or initials they begin (擦粉 cafen, 搜评 souping).
      {"Emoji keyword", Mode::pinyin, false, "ball", "⚽", 1},
      {"Emoji keyword", Mode::pinyin, false, "cafe", "☕", 1},
      {"Emoji keyword", Mode::pinyin, false, "soup", "🍲", 1},
      {"Emoji keyword", Mode::wubi, false, "heart", "❤️", 1},
  };
  for (const TypingCase& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ": " + std::string(c.input));
    const CandidateList list = candidates(c.mode, c.scheme98, c.input);
    const auto it = std::find_if(list.begin(), list.end(),
                                 [&](const auto& cand) { return cand.text == c.expected; });
    const auto pos = static_cast<size_t>(it - list.begin());
    EXPECT_LT(pos, c.within) << "wanted " << c.expected << ", got " << texts(list);
  }
}

TEST_F(ShippedEngine, FirstReadingsAreTheCommonOnes) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"的", "de"},   {"了", "le"},    {"是", "shi"}, {"和", "he"},
      {"行", "xing"}, {"中", "zhong"}, {"都", "dou"}, {"还", "hai"},
  };
  for (const auto& [ch, reading] : cases) {
    const std::optional<std::string_view> got = core_->pinyin.char_reading(text::first_char(ch));
    EXPECT_EQ(got.value_or("(none)"), reading) << ch;
  }
}

TEST_F(ShippedEngine, TypedSentencesComposeTheRightWholeSentence) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"jintiantianqihenhao", "今天天气很好"},
      {"womenyiqiquchifan", "我们一起去吃饭"},
      {"woxiangqubeijing", "我想去北京"},
  };
  for (const auto& [input, sentence] : cases) {
    const CandidateList list = candidates(Mode::pinyin, false, input);
    const auto it = std::find_if(list.begin(), list.end(),
                                 [](const auto& cand) { return cand.comment == kSentence; });
    ASSERT_NE(it, list.end()) << input << ": no sentence among " << texts(list, 20);
    EXPECT_EQ(it->text, sentence) << input;
  }
}

// What a user sees after typing a whole clause: its text as the first
// candidate, whether it comes from a phrase entry or is composed.
TEST_F(ShippedEngine, TypedClausesGiveTheClauseFirst) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"nihaoma", "你好吗"},
      {"xiexienidebangzhu", "谢谢你的帮助"},
      {"nizaiganshenme", "你在干什么"},
      {"womashangjiudao", "我马上就到"},
      {"qingshaodengyixia", "请稍等一下"},
      {"zhegewentihenzhongyao", "这个问题很重要"},
      {"wobuzhidaozenmeban", "我不知道怎么办"},
      {"wanshangyiqikandianyingba", "晚上一起看电影吧"},
      {"nichifanlema", "你吃饭了吗"},
      {"dakaipeizhiwenjian", "打开配置文件"},
      {"qingshurumima", "请输入密码"},
      {"anzhuangruanjianbao", "安装软件包"},
      {"wozhidaole", "我知道了"},
      {"nizainali", "你在哪里"},
      {"dengwoyixia", "等我一下"},
      {"womenhuijiaba", "我们回家吧"},
      {"tashuotabuzhidao", "他说他不知道"},
      {"jintianwanshangjian", "今天晚上见"},
  };
  for (const auto& [input, clause] : cases) {
    const CandidateList list = candidates(Mode::pinyin, false, input);
    ASSERT_FALSE(list.empty()) << input;
    EXPECT_EQ(list.front().text, clause) << input << ": " << texts(list, 5);
  }
}

// Characters of CJK Extension B and later are drawn as boxes by common
// Chinese fonts, and a Wubi code's list is short enough that any entry can
// reach the first page (wqvb once showed 你好, 您好 and U+206C8): neither
// table may hold one.
TEST_F(ShippedEngine, NoWubiEntryHoldsACharacterOfExtensionBOrLater) {
  for (std::string_view name : {"wubi86.dict", "wubi98.dict"}) {
    const std::string path = (dir_->path() / name).string();
    text::LineReader reader(path, text::InvalidLine::skip);
    std::string_view line;
    size_t entries = 0;
    std::vector<std::string> found;
    while (reader.next(line)) {
      const text::Fields f = text::split_white_space(text::dictionary_record(line));
      if (f.size() < 2) continue;
      ++entries;
      bool far = false;
      text::for_each_char(f[0], [&](char32_t c) { far |= c >= 0x20000; });
      if (far && found.size() < 10) found.push_back(std::string(f[0]) + " " + std::string(f[1]));
    }
    EXPECT_GT(entries, 0u) << name;
    std::string shown;
    for (const std::string& e : found) shown += "  " + e + "\n";
    EXPECT_TRUE(found.empty()) << name << " lists characters of Extension B or later:\n" << shown;
  }
}

TEST_F(ShippedEngine, EmojiNeverTakesTheFirstPlaceFromCommonTyping) {
  const std::string_view wubi_keys[] = {"a", "g", "r", "wq", "wqvb", "khlg", "gg", "ok", "ai"};
  const std::string_view pinyin_keys[] = {
      "a",  "ai", "o",  "ok", "hao", "xiao", "mao",   "gou",    "xin",    "hua",  "cha",
      "he", "ma", "ni", "wo", "shi", "tian", "nihao", "xihuan", "xiexie", "haha", "heihei"};
  const auto first_is_emoji = [](const CandidateList& list, std::string_view key) {
    const std::optional<std::string_view> emoji = core_->emoji.lookup(key);
    return emoji && !list.empty() && list.front().text == *emoji;
  };
  for (bool scheme98 : {false, true})
    for (std::string_view key : wubi_keys)
      EXPECT_FALSE(first_is_emoji(candidates(Mode::wubi, scheme98, key), key))
          << key << (scheme98 ? " (Wubi 98)" : " (Wubi 86)");
  for (std::string_view key : pinyin_keys)
    EXPECT_FALSE(first_is_emoji(candidates(Mode::pinyin, false, key), key)) << key << " (Pinyin)";
}

// An emoji stands first whenever its key is typed, so no key may be
// something a user types on the way to ordinary words: the start of a Wubi
// code in either scheme, pinyin that cuts into syllables, the start of the
// pinyin or the initials of a common entry (at least 1,000 per 10^9: the
// list also holds hundreds of thousands of rare word sequences, such as
// 擦粉 under cafen, that must not take cafe from the emoji).
TEST_F(ShippedEngine, NoEmojiKeyIsOnTheWayToOrdinaryWords) {
  constexpr uint32_t kCommon = 1000;
  const auto any_common = [](pinyin::MapKind map, const pinyin::WordList& list) {
    bool found = false;
    list.for_each([&](const pinyin::WordRef& ref) {
      const std::string_view word = core_->pinyin.view(map, ref).word;
      found = found || core_->pinyin.word_freq(word).value_or(0) >= kCommon;
    });
    return found;
  };
  const std::string path = (dir_->path() / "emoji.dict").string();
  size_t keys = 0;
  std::vector<std::string> clashes;
  text::LineReader reader(path, text::InvalidLine::skip);
  std::string_view line;
  while (reader.next(line)) {
    const text::Fields f = text::split_white_space(text::dictionary_record(line));
    if (f.size() < 2) continue;
    const std::string_view key = f[0];
    ++keys;
    std::string why;
    if (!core_->wubi86.prefix(key).empty()) why += " Wubi-86-code-start";
    if (!core_->wubi98.prefix(key).empty()) why += " Wubi-98-code-start";
    if (core_->pinyin.split_longest(key) == key) why += " syllables";
    if (any_common(pinyin::MapKind::pinyin, core_->pinyin.words_with_prefix(key)))
      why += " word-pinyin-start";
    if (any_common(pinyin::MapKind::initials, core_->pinyin.words_by_initials(key)))
      why += " word-initials";
    if (!why.empty()) clashes.push_back(std::string(key) + ":" + why);
  }
  EXPECT_GT(keys, 0u);
  std::string shown;
  for (size_t i = 0; i < clashes.size() && i < 100; ++i) shown += "  " + clashes[i] + "\n";
  EXPECT_TRUE(clashes.empty()) << clashes.size() << " emoji keys clash, first ones:\n" << shown;
}
