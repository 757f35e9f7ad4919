/*
 * Checks the word side of the pinyin lexicon. Each test builds a PinyinData from fixture texts
 * with make_lexicon, then checks lookups by full pinyin, by initials and by prefix, along with
 * frequencies, override readings and derived word pinyin. Words added later through register_word
 * and add_user_phrase must show up in the same lookups, and must be caught by the duplicate checks
 * even while still queued. Later tests cover merging from another instance, views that must
 * outlive growth and moves, and malformed or oversized files. The expected literals fix the order:
 * within one key, filing order; across keys, key byte order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "pinyin/pinyin_data.h"
#include "pinyin_test_util.h"
#include "text/utf8.h"

using quvo_test::make_lexicon;
using quvo_test::Pair;
using quvo_test::pairs_of;
using quvo_test::words_of;
using wubi_pinyin::pinyin::PinyinData;
using Words = std::vector<std::string>;
using Pairs = std::vector<Pair>;

namespace {

// 㐀 has no reading; 空 has the empty one.
constexpr std::string_view kReadings =
    "你拟 ni\n好 hao\n们 men\n中钟 zhong\n国 guo\n华 hua\n行 xing\n行 hang\n长 chang\n"
    "长 zhang\n银 yin\n马 ma\n年 nian\n女 nv\n空  kong\n";

}  // namespace

TEST(PinyinWords, WordListLineRules) {
  quvo_test::TempDir dir;
  // Each list line is key, word, then an optional code and frequency. The lines below probe a
  // comment line, a line with no word, an empty line, a multibyte separator between zhongguo's
  // fields, surrounding spaces with a surplus field, and words whose characters lack readings.
  const PinyinData d = make_lexicon(dir, kReadings, {},
                                    {"# nihao 你好 comment\n"
                                     "nihao 你好\n"
                                     "NiHao 你好 wqvb 500\n"
                                     "nihao 你好 500\n"
                                     "nihao\n"
                                     "\n"
                                     "zhongguo\xe3\x80\x80中国\xe3\x80\x80khlg\n"
                                     "  ma 马 cn 7 extra  \n"
                                     "abc ABC\n"
                                     "nixx 你㐀 c\n"
                                     "kongguo 空国\n"});
  // Only the comment line and the word-less nihao line are dropped. The three remaining nihao
  // lines each file a pair, duplicates are kept, and the mixed-case key NiHao is filed lowered.
  EXPECT_EQ(pairs_of(d.words_by_pinyin("nihao")),
            (Pairs{{"nihao", "你好", ""}, {"nihao", "你好", "wqvb"}, {"nihao", "你好", "500"}}));
  EXPECT_EQ(pairs_of(d.words_by_initials("nh")),
            (Pairs{{"nh", "你好", ""}, {"nh", "你好", "wqvb"}, {"nh", "你好", "500"}}));
  // The 500 comes from the fourth field of the NiHao line, the only one of the three lines to have
  // four fields.
  EXPECT_EQ(d.word_freq("你好"), 500u);  // "500" in field 3 is a code
  EXPECT_EQ(pairs_of(d.words_by_pinyin("zhongguo")), (Pairs{{"zhongguo", "中国", "khlg"}}));
  EXPECT_EQ(words_of(d.words_by_initials("zg")), (Words{"中国"}));
  // Leading and trailing spaces are trimmed and the fifth field is ignored, leaving code cn and
  // frequency 7.
  EXPECT_EQ(pairs_of(d.words_by_pinyin("ma")), (Pairs{{"ma", "马", "cn"}}));
  EXPECT_EQ(d.word_freq("马"), 7u);
  EXPECT_EQ(words_of(d.words_by_pinyin("abc")), (Words{"ABC"}));  // words stay as written
  // Keys are lowered when filed but not when looked up, so a mixed-case query matches nothing.
  EXPECT_TRUE(d.words_by_pinyin("NiHao").empty());
  // Characters without a reading, or with the empty one: no initials entry.
  EXPECT_EQ(words_of(d.words_by_pinyin("nixx")), (Words{"你㐀"}));
  EXPECT_EQ(words_of(d.words_by_pinyin("kongguo")), (Words{"空国"}));
  // Only the five pairs whose characters all have non-empty readings reach the initials index. 马
  // files under the single initial m, and abc, nixx and kongguo are absent. The result is in key
  // byte order.
  EXPECT_EQ(pairs_of(d.all_words_by_initials()), (Pairs{{"m", "马", "cn"},
                                                        {"nh", "你好", ""},
                                                        {"nh", "你好", "wqvb"},
                                                        {"nh", "你好", "500"},
                                                        {"zg", "中国", "khlg"}}));
  // No frequency for a word whose lines gave none, nor for a key passed in place of a word.
  EXPECT_FALSE(d.word_freq("中国"));
  EXPECT_FALSE(d.word_freq("nihao"));
}

TEST(PinyinWords, FrequencyField) {
  quvo_test::TempDir dir;
  const PinyinData d = make_lexicon(dir, kReadings, {},
                                    {"a 甲 c 4294967295\n"
                                     "a 乙 c 4294967296\n"
                                     "a 丙 c +12\n"
                                     "a 丁 c -1\n"
                                     "a 戊 c 12a\n"
                                     "a 己 c 007\n"
                                     "a 庚 c 5\n"
                                     "a 庚 c 9\n"
                                     "a 辛 c 5\n"
                                     "a 辛 c x\n"
                                     "a 壬 c 99999999999999999999999\n",
                                     "b 庚 c 11\n"});
  // 4294967295 is the largest uint32 and is kept, while one more is dropped. A leading + or
  // leading zeros still parse (+12 gives 12, 007 gives 7). A minus sign, a trailing letter, a lone
  // letter or 23 digits give no frequency.
  const struct {
    const char* word;
    std::optional<uint32_t> freq;
  } cases[] = {
      {"甲", 4294967295u},  {"乙", std::nullopt}, {"丙", 12u},
      {"丁", std::nullopt}, {"戊", std::nullopt}, {"己", 7u},
      {"庚", 11u},          {"辛", 5u},           {"壬", std::nullopt},
  };
  // For 庚 each later value replaces the earlier, across files too: 5, then 9, then 11 from the
  // second list. For 辛 the unparsable x leaves the earlier 5 in place.
  for (const auto& c : cases) EXPECT_EQ(d.word_freq(c.word), c.freq) << c.word;
  // Unparsable frequencies still file the word.
  EXPECT_EQ(d.words_by_pinyin("a").size(), 11u);
}

TEST(PinyinWords, SameLineInTwoFilesFilesTwice) {
  quvo_test::TempDir dir;
  const PinyinData d = make_lexicon(dir, kReadings, {}, {"nihao 你好\n", "nihao 你好\n"});
  // Nothing is merged across files: the same line loaded twice files the word twice under both
  // indexes.
  EXPECT_EQ(words_of(d.words_by_pinyin("nihao")), (Words{"你好", "你好"}));
  EXPECT_EQ(words_of(d.words_by_initials("nh")), (Words{"你好", "你好"}));
}

TEST(PinyinWords, OverrideFile) {
  quvo_test::TempDir dir;
  // Override lines give a word and its syllables. Syllables are lowered, a line with no syllables
  // is dropped, the multibyte separator splits fields, non-ASCII syllables stay as written, and
  // the syllable count need not match the character count.
  const PinyinData d = make_lexicon(dir, kReadings,
                                    "行长 hang zhang\n"
                                    "银行 YIN hang\n"
                                    "单\n"
                                    "长大 zhang da\n"
                                    "长大 ZHANG DA ren\n"
                                    "银河\xe3\x80\x80yin\xe3\x80\x80he\n"
                                    "一二三四五六七八九十 yi er san si wu liu qi ba jiu shi\n"
                                    "绿色 lǜ se\n",
                                    {"hangzhang 行长\nxingchang 长行\n"});
  // The pinyin is the syllables joined, and the initials are the first letter of each. For
  // example, ZHANG DA ren gives zhangdaren and zdr.
  const struct {
    const char* word;
    const char* pinyin;
    const char* initials;
  } cases[] = {
      {"行长", "hangzhang", "hz"},
      {"银行", "yinhang", "yh"},
      {"长大", "zhangdaren", "zdr"},  // a later line replaces the pair
      {"银河", "yinhe", "yh"},
      {"一二三四五六七八九十", "yiersansiwuliuqibajiushi", "yesswlqbjs"},
      {"绿色", "lǜse", "ls"},
  };
  for (const auto& c : cases) {
    const auto p = d.polyphonic(c.word);
    ASSERT_TRUE(p.has_value()) << c.word;
    EXPECT_EQ(p->pinyin, c.pinyin);
    EXPECT_EQ(p->initials, c.initials);
    EXPECT_EQ(d.word_pinyin_of(c.word), c.pinyin);
  }
  // polyphonic answers only for words with a usable override line. 单's line has no syllables, and
  // 行 is only in the readings file.
  EXPECT_FALSE(d.polyphonic("单").has_value());
  EXPECT_FALSE(d.polyphonic("行").has_value());
  // The override gives the initials; without one they come from the first
  // readings, whatever the word list's pinyin says.
  EXPECT_EQ(words_of(d.words_by_initials("hz")), (Words{"行长"}));
  // 长行's first readings, chang and xing, give cx, although its list key xingchang would suggest
  // xc.
  EXPECT_EQ(words_of(d.words_by_initials("cx")), (Words{"长行"}));
  EXPECT_EQ(words_of(d.words_by_pinyin("xingchang")), (Words{"长行"}));
}

TEST(PinyinWords, WordPinyinOf) {
  quvo_test::TempDir dir;
  const PinyinData d = make_lexicon(dir, kReadings, "银行 yin hang\n");
  EXPECT_EQ(d.word_pinyin_of("中国"), "zhongguo");
  EXPECT_EQ(d.word_pinyin_of("行长"), "xingchang");  // first readings
  EXPECT_EQ(d.word_pinyin_of("银行"), "yinhang");
  // The empty word yields an empty string, not an empty optional.
  EXPECT_EQ(d.word_pinyin_of(""), "");
  // Any character with no reading, an empty reading or bytes that do not decode leaves the whole
  // result empty.
  EXPECT_FALSE(d.word_pinyin_of("中㐀"));
  EXPECT_FALSE(d.word_pinyin_of("空国"));  // empty reading
  EXPECT_FALSE(d.word_pinyin_of("\xff"));
}

TEST(PinyinWords, RegisterWord) {
  quvo_test::TempDir dir;
  PinyinData d = make_lexicon(dir, kReadings, "银行 yin hang\n", {"nihao 你好\nhangzhang 行长\n"});
  // register_word derives the key itself, from the override or else the first readings. It refuses
  // a word already filed under that derived key, whatever code is given.
  EXPECT_FALSE(d.register_word("你好", "wqvb"));  // already filed by the word list
  EXPECT_TRUE(d.register_word("中国", "khlg"));
  EXPECT_FALSE(d.register_word("中国", "khlx"));  // already registered
  EXPECT_FALSE(d.register_word("中㐀", "x"));
  EXPECT_FALSE(d.register_word("空国", "x"));
  EXPECT_FALSE(d.register_word("", "x"));
  EXPECT_TRUE(d.register_word("银行", "qvtf"));
  EXPECT_TRUE(d.register_word("行长", "tfta"));  // filed under another pinyin only
  // An empty code is accepted and filed as is.
  EXPECT_TRUE(d.register_word("钟国", ""));
  // The refused registration left no second 你好 pair.
  EXPECT_EQ(pairs_of(d.words_by_pinyin("nihao")), (Pairs{{"nihao", "你好", ""}}));
  EXPECT_EQ(words_of(d.words_by_initials("nh")), (Words{"你好"}));
  // 中国 and 钟国 derive the same key, zhongguo, and the same initials, zg, so they list in
  // registration order.
  EXPECT_EQ(pairs_of(d.words_by_pinyin("zhongguo")),
            (Pairs{{"zhongguo", "中国", "khlg"}, {"zhongguo", "钟国", ""}}));
  EXPECT_EQ(pairs_of(d.words_by_initials("zg")),
            (Pairs{{"zg", "中国", "khlg"}, {"zg", "钟国", ""}}));
  // 银行 takes the override yin hang rather than its characters' readings.
  EXPECT_EQ(pairs_of(d.words_by_pinyin("yinhang")), (Pairs{{"yinhang", "银行", "qvtf"}}));
  EXPECT_EQ(words_of(d.words_by_initials("yh")), (Words{"银行"}));
  EXPECT_EQ(words_of(d.words_by_pinyin("xingchang")), (Words{"行长"}));
  EXPECT_EQ(words_of(d.words_by_pinyin("hangzhang")), (Words{"行长"}));
  // The list's hangzhang pair also takes its initials from the first readings (xing, chang), so xc
  // holds 行长 twice.
  EXPECT_EQ(words_of(d.words_by_initials("xc")), (Words{"行长", "行长"}));
  // After the lookups merged the queue, the checks still see every pair.
  EXPECT_FALSE(d.register_word("中国", "khlg"));
  EXPECT_FALSE(d.register_word("银行", ""));
  // A registration records no frequency.
  EXPECT_FALSE(d.word_freq("中国"));
}

TEST(PinyinWords, LongRunOfRegistrations) {
  quvo_test::TempDir dir;
  // 24 characters on 12 readings, two per reading.
  const char32_t chars[] = U"一二三四五六七八九十百千天地人和山水日月风云春秋";
  const char* readings[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"};
  std::string file;
  for (size_t i = 0; i < 24; ++i) {
    std::string ch;
    wubi_pinyin::text::append_utf8(ch, chars[i]);
    file += ch + " " + readings[i % 12] + "\n";
  }
  PinyinData d = make_lexicon(dir, file, {}, {"aa 一一 x\n"});
  struct Word {
    std::string text, pinyin, initials;
  };
  std::vector<Word> words;
  // 24 × 24 × 5 = 2880 three-character words, with k taking 0, 5, 10, 15 and 20. All texts differ,
  // but many share a key because two characters share each reading.
  for (size_t i = 0; i < 24; ++i)
    for (size_t j = 0; j < 24; ++j)
      for (size_t k = 0; k < 24; k += 5) {
        Word w;
        for (size_t c : {i, j, k}) {
          wubi_pinyin::text::append_utf8(w.text, chars[c]);
          w.pinyin += readings[c % 12];
          w.initials += readings[c % 12];
        }
        words.push_back(w);
      }
  // The list already files 一一 under aa, the key derived from 一's reading a.
  EXPECT_FALSE(d.register_word("一一", ""));
  // The pinyin is passed as the code, which the last loop checks pair by pair.
  for (const Word& w : words) ASSERT_TRUE(d.register_word(w.text, w.pinyin)) << w.text;
  // Every second registration is refused, whatever code it carries.
  for (const Word& w : words) ASSERT_FALSE(d.register_word(w.text, "again")) << w.text;
  // Every word under its pinyin, in registration order within one key.
  for (const Word& w : words) {
    Words expected;
    for (const Word& o : words)
      if (o.pinyin == w.pinyin) expected.push_back(o.text);
    ASSERT_EQ(words_of(d.words_by_pinyin(w.pinyin)), expected) << w.pinyin;
    ASSERT_EQ(words_of(d.words_by_initials(w.initials)), expected) << w.initials;
  }
  const auto all = pairs_of(d.all_words_by_pinyin());
  // Every registration, plus the single list pair, sorted by key.
  EXPECT_EQ(all.size(), words.size() + 1);
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](const Pair& a, const Pair& b) {
    return std::get<0>(a) < std::get<0>(b);
  }));
  for (const auto& [key, word, code] : all) {
    if (word != "一一") {
      EXPECT_EQ(key, code);  // the code given was the pinyin
    }
  }
}

TEST(PinyinWords, AddUserPhrase) {
  quvo_test::TempDir dir;
  PinyinData d = make_lexicon(dir, kReadings, "行长 hang zhang\n", {"nihao 你好 wqvb\n"});
  // Empty pinyin or an empty word is refused, as is a word already filed under the given key.
  EXPECT_FALSE(d.add_user_phrase("你们", ""));
  EXPECT_FALSE(d.add_user_phrase("", "nimen"));
  EXPECT_FALSE(d.add_user_phrase("你好", "nihao"));  // filed by the word list
  EXPECT_TRUE(d.add_user_phrase("你们", "nimen"));
  // The phrase just added now blocks the same phrase again.
  EXPECT_FALSE(d.add_user_phrase("你们", "nimen"));
  EXPECT_EQ(pairs_of(d.words_by_pinyin("nimen")), (Pairs{{"nimen", "你们", ""}}));
  EXPECT_EQ(pairs_of(d.words_by_initials("nm")), (Pairs{{"nm", "你们", ""}}));
  // Initials from the first readings: the override is not consulted here.
  EXPECT_TRUE(d.add_user_phrase("行长", "hangzhang"));
  EXPECT_EQ(words_of(d.words_by_initials("xc")), (Words{"行长"}));
  EXPECT_TRUE(d.words_by_initials("hz").empty());
  // Pinyin only when a character has no reading.
  EXPECT_TRUE(d.add_user_phrase("你㐀", "nixx"));
  EXPECT_EQ(words_of(d.words_by_pinyin("nixx")), (Words{"你㐀"}));
  // Only three initials pairs exist: nh 你好, nm 你们 and xc 行长. 你㐀 adds none, since 㐀 has no reading.
  EXPECT_EQ(d.all_words_by_initials().size(), 3u);
  // A queued registration counts, and a phrase is seen by registration.
  EXPECT_TRUE(d.register_word("中国", "khlg"));
  // The queued 中国 sits under zhongguo, so adding it there is refused. Under the different key
  // zhonguo it is accepted.
  EXPECT_FALSE(d.add_user_phrase("中国", "zhongguo"));
  EXPECT_TRUE(d.add_user_phrase("中国", "zhonguo"));
  EXPECT_TRUE(d.add_user_phrase("中华", "zhonghua"));
  // The phrase put 中华 under zhonghua, which is also the key register_word derives, so the
  // registration is refused.
  EXPECT_FALSE(d.register_word("中华", "khwx"));
  // The refused add of 你好 earlier kept its list code wqvb.
  EXPECT_EQ(pairs_of(d.words_by_pinyin("nihao")), (Pairs{{"nihao", "你好", "wqvb"}}));
  // The phrase check is per key and word, so 拟好 goes in after 你好 under nihao.
  EXPECT_TRUE(d.add_user_phrase("拟好", "nihao"));  // another word under a known key
  EXPECT_EQ(words_of(d.words_by_pinyin("nihao")), (Words{"你好", "拟好"}));
  EXPECT_EQ(words_of(d.words_by_initials("nh")), (Words{"你好", "拟好"}));
  // Phrases record no frequency.
  EXPECT_FALSE(d.word_freq("你们"));
}

TEST(PinyinWords, PrefixWalksAndByteOrder) {
  quvo_test::TempDir dir;
  PinyinData d = make_lexicon(dir, kReadings, {},
                              {"nihao 你好\nma 马\nnian 年\nni 你\nnv 女\nni 拟\n"
                               "lü 绿\nlv 率\nlz 了\nn 嗯\nniu 牛\n"});
  // The walk visits matching keys in byte order and lists each key's words in filing order, so ni
  // gives 你 then 拟.
  EXPECT_EQ(pairs_of(d.words_with_prefix("ni")), (Pairs{{"ni", "你", ""},
                                                        {"ni", "拟", ""},
                                                        {"nian", "年", ""},
                                                        {"nihao", "你好", ""},
                                                        {"niu", "牛", ""}}));
  EXPECT_EQ(words_of(d.words_with_prefix("n")),
            (Words{"嗯", "你", "拟", "年", "你好", "牛", "女"}));
  EXPECT_EQ(words_of(d.words_with_prefix("nihao")), (Words{"你好"}));
  // An empty prefix, one longer than every key, or one matching no key gives nothing.
  EXPECT_TRUE(d.words_with_prefix("").empty());
  EXPECT_TRUE(d.words_with_prefix("nihaoma").empty());
  EXPECT_TRUE(d.words_with_prefix("nz").empty());
  EXPECT_TRUE(d.words_with_prefix("zz").empty());
  // Keys order by unsigned bytes: "ü" (0xc3 0xbc) after every ASCII letter.
  EXPECT_EQ(words_of(d.words_with_prefix("l")), (Words{"率", "了", "绿"}));
  // Only characters with readings get initials. Key n holds 年, 你, 女 and 拟 in filing order, then nh
  // holds 你好.
  EXPECT_EQ(words_of(d.initials_with_prefix("n")), (Words{"年", "你", "女", "拟", "你好"}));
  EXPECT_TRUE(d.initials_with_prefix("").empty());
  EXPECT_TRUE(d.words_by_pinyin("").empty());
  // words_by_pinyin needs an exact key; a prefix such as nih finds nothing.
  EXPECT_TRUE(d.words_by_pinyin("nih").empty());
  // A queued registration is seen by the prefix walks.
  EXPECT_TRUE(d.register_word("你年", "wqrh"));
  EXPECT_EQ(words_of(d.words_with_prefix("nin")), (Words{"你年"}));
  EXPECT_EQ(words_of(d.initials_with_prefix("nn")), (Words{"你年"}));
}

TEST(PinyinWords, MergeFromOlderInstance) {
  quvo_test::TempDir dir;
  PinyinData fresh = make_lexicon(dir, kReadings, {}, {"nihao 你好 wqvb\nzhongguo 中国 khlg\n"});
  {
    PinyinData older = make_lexicon(dir, kReadings, {}, {"nimen 你们\nnimen 你们 x\n"});
    EXPECT_TRUE(older.add_user_phrase("你好", "nihao"));     // word already there: dropped
    EXPECT_TRUE(older.add_user_phrase("拟好", "nihao"));     // appended after 你好
    EXPECT_TRUE(older.add_user_phrase("中华", "zhonghua"));  // a new key, in key order
    EXPECT_TRUE(older.register_word("钟国", "qqqq"));        // still queued in the older one
    // fresh keeps its own words first under each key. It then takes the older instance's words
    // that it lacks, including ones still queued there, and places new keys in key order.
    fresh.merge_words_from(older);
  }
  // The older list's two nimen lines collapse to the first, code-less pair.
  EXPECT_EQ(pairs_of(fresh.all_words_by_pinyin()), (Pairs{{"nihao", "你好", "wqvb"},
                                                          {"nihao", "拟好", ""},
                                                          {"nimen", "你们", ""},
                                                          {"zhongguo", "中国", "khlg"},
                                                          {"zhongguo", "钟国", "qqqq"},
                                                          {"zhonghua", "中华", ""}}));
  EXPECT_EQ(pairs_of(fresh.all_words_by_initials()), (Pairs{{"nh", "你好", "wqvb"},
                                                            {"nh", "拟好", ""},
                                                            {"nm", "你们", ""},
                                                            {"zg", "中国", "khlg"},
                                                            {"zg", "钟国", "qqqq"},
                                                            {"zh", "中华", ""}}));
  // The merged words are this instance's own: the checks see them.
  EXPECT_FALSE(fresh.add_user_phrase("拟好", "nihao"));
  EXPECT_FALSE(fresh.register_word("钟国", ""));
  const auto before = pairs_of(fresh.all_words_by_pinyin());
  // Merging an instance into itself, or merging from an empty one, changes nothing.
  fresh.merge_words_from(fresh);
  fresh.merge_words_from(PinyinData{});
  EXPECT_EQ(pairs_of(fresh.all_words_by_pinyin()), before);

  PinyinData empty;
  // An empty instance receives every pair, and its duplicate checks then see them.
  empty.merge_words_from(fresh);
  EXPECT_EQ(pairs_of(empty.all_words_by_pinyin()), before);
  EXPECT_FALSE(empty.add_user_phrase("你好", "nihao"));
}

TEST(PinyinWords, MergeLongGroup) {
  quvo_test::TempDir dir;
  std::string mine;
  std::string theirs;
  for (int i = 0; i < 40; ++i) mine += "shi w" + std::to_string(i) + "\n";
  // theirs runs from w59 down to w20, each followed by another w45, so w45 appears forty times.
  for (int i = 59; i >= 20; --i) theirs += "shi w" + std::to_string(i) + "\nshi w45\n";
  PinyinData fresh = make_lexicon(dir, kReadings, {}, {mine});
  const PinyinData older = make_lexicon(dir, kReadings, {}, {theirs});
  fresh.merge_words_from(older);
  // Mine first; then theirs in their order, each word once, none of mine.
  Words expected;
  // Trace: w0 to w39 are mine. Theirs then adds w59, then w45 at its first sighting, then w58 down
  // to w40 without a second w45. w39 to w20 are skipped as already mine.
  for (int i = 0; i < 40; ++i) expected.push_back("w" + std::to_string(i));
  expected.push_back("w59");
  expected.push_back("w45");
  for (int i = 58; i >= 40; --i)
    if (i != 45) expected.push_back("w" + std::to_string(i));
  EXPECT_EQ(words_of(fresh.words_by_pinyin("shi")), expected);
}

TEST(PinyinWords, ViewsOutliveLaterAdditionsAndMoves) {
  quvo_test::TempDir dir;
  auto d = std::make_unique<PinyinData>(
      make_lexicon(dir, kReadings, {}, {"nihao 你好 wqvb\nzhongguo 中国 khlg\n"}));
  // These views are taken before the instance grows, merges and moves, and are read only
  // afterwards.
  const auto first = d->words_by_pinyin("nihao")[0];
  const auto prefix = *d->words_with_prefix("zh").begin();
  const std::string_view reading = *d->char_reading(U'中');
  std::vector<wubi_pinyin::pinyin::WordView> added;
  const char* parts[] = {"你", "好", "们", "中", "国", "华", "马", "年", "女"};
  for (int i = 0; i < 300; ++i) {
    const std::string pinyin = "p" + std::to_string(i);
    ASSERT_TRUE(d->add_user_phrase("词" + std::to_string(i), pinyin));
    added.push_back(d->words_by_pinyin(pinyin)[0]);
    // parts is indexed by the base-9 digits of i, so each of the 300 words is distinct. For
    // example, i = 100 gives 好们好国.
    const std::string word = std::string(parts[i / 81]) + parts[i / 9 % 9] + parts[i % 9] + "国";
    ASSERT_TRUE(d->register_word(word, "c")) << word;
  }
  PinyinData older = make_lexicon(dir, kReadings, {}, {"zzz 中中\n"});
  d->merge_words_from(older);
  // After the move the original is destroyed; every view taken earlier must still read correctly.
  PinyinData moved = std::move(*d);
  d.reset();
  EXPECT_EQ(first.key, "nihao");
  EXPECT_EQ(first.word, "你好");
  EXPECT_EQ(first.code, "wqvb");
  EXPECT_EQ(prefix.word, "中国");
  EXPECT_EQ(reading, "zhong");
  for (int i = 0; i < 300; ++i) {
    EXPECT_EQ(added[i].key, "p" + std::to_string(i));
    EXPECT_EQ(added[i].word, "词" + std::to_string(i));
  }
  // The moved instance hands out the same bytes as before, not a copy of them.
  EXPECT_EQ(moved.words_by_pinyin("nihao")[0].word.data(), first.word.data());
  EXPECT_EQ(words_of(moved.words_by_pinyin("zzz")), (Words{"中中"}));
}

TEST(PinyinWords, HostileWordFiles) {
  quvo_test::TempDir dir;
  // A 2 MiB line goes in both the word list and the overrides.
  const std::string huge(size_t{2} << 20, 'a');
  const struct {
    const char* name;
    std::string list;
    std::string overrides;
  } cases[] = {
      {"invalid utf-8", "nihao \xff\xfe\nnihao 你好 wqvb\nnih\xc3 x\n",
       "银行 \xed\xa0\x80 x\n银行 yin hang\n"},
      {"crlf", "nihao 你好 wqvb\r\n", "银行 yin hang\r\n"},
      {"huge line", "nihao " + huge + "\nnihao 你好 wqvb", huge + " a\n银行 yin hang"},
      {"bom", "\xef\xbb\xbfnihao 你们\nnihao 你好 wqvb\n",
       "\xef\xbb\xbf银行 yin hang\n银行 yin hang\n"},
  };
  // In every case the bad lines are skipped while the valid 你好 line and the valid override still
  // load. The CR does not end up in the code, and a BOM line files under a different key and word.
  for (const auto& c : cases) {
    const PinyinData d = make_lexicon(dir, kReadings, c.overrides, {c.list});
    EXPECT_EQ(pairs_of(d.words_by_pinyin("nihao")), (Pairs{{"nihao", "你好", "wqvb"}})) << c.name;
    ASSERT_TRUE(d.polyphonic("银行").has_value()) << c.name;
    EXPECT_EQ(d.polyphonic("银行")->pinyin, "yinhang") << c.name;
  }
  // A word and code of more than 65535 bytes together cannot be filed; no
  // real record comes near that.
  const std::string long_word(40000, 'w');
  // The a line's word and code total 80000 bytes, over the limit, so nothing is filed. The b
  // line's 40001 bytes fit.
  PinyinData big = make_lexicon(
      dir, kReadings, {},
      {"a " + long_word + " " + long_word + " 5\nb " + long_word + " c 6\nnihao 你好\n"});
  EXPECT_TRUE(big.words_by_pinyin("a").empty());
  EXPECT_EQ(words_of(big.words_by_pinyin("b")), (Words{long_word}));
  EXPECT_EQ(big.word_freq(long_word), 6u);
  // A 70000-byte word is refused outright.
  EXPECT_FALSE(big.add_user_phrase(std::string(70000, 'x'), "x"));
  std::string long_han;
  for (int i = 0; i < 25000; ++i) long_han += "你";  // 75000 bytes, every one read ni
  // This registration is refused even though the derived pinyin, shown next, is well formed.
  EXPECT_FALSE(big.register_word(long_han, ""));
  EXPECT_EQ(big.word_pinyin_of(long_han)->size(), 50000u);
  // 40001 bytes plus the one-byte key fits, and the phrase sorts after long_word under key b.
  EXPECT_TRUE(big.add_user_phrase(long_word + "x", "b"));
  EXPECT_EQ(words_of(big.words_with_prefix("b")), (Words{long_word, long_word + "x"}));

  // The byte-order mark stays part of the first field.
  const PinyinData bom = make_lexicon(dir, kReadings, {}, {"\xef\xbb\xbfnihao 你们\n"});
  EXPECT_EQ(words_of(bom.words_by_pinyin("\xef\xbb\xbfnihao")), (Words{"你们"}));

  PinyinData none;
  none.load(dir.write("hanzi_pinyin.dict", kReadings));
  // A missing file, a directory and an empty file each load nothing and leave the readings intact.
  for (const std::string& path : {dir.file("missing"), dir.str(), dir.write("empty", "")}) {
    none.load_polyphonic(path);
    none.load_words(path);
  }
  EXPECT_TRUE(none.all_words_by_pinyin().empty());
  EXPECT_TRUE(none.all_words_by_initials().empty());
  EXPECT_FALSE(none.polyphonic("银行").has_value());
  EXPECT_EQ(none.word_pinyin_of("中国"), "zhongguo");
}
