// The compiled lexicon image on arbitrary bytes: the header check, then
// every table built on the sections (whatever their checksums say, so the
// fuzzer reaches the readers) and their lookups, with words filed on top as
// the user's files and typing would. Nothing read from the image may lead
// outside its bytes, hang or crash.
//
// The seeds corpus/image/compiled-* are images compiled from small
// dictionaries (engine::rebuild_image on directories like the test fixture).
#include <string>
#include <vector>

#include "emoji/emoji_map.h"
#include "engine/scoring_data.h"
#include "engine/word_index.h"
#include "fuzz_support.h"
#include "image/image.h"
#include "pinyin/pinyin_data.h"
#include "text/utf8.h"
#include "wubi/wubi_table.h"

namespace {

namespace sec = wubi_pinyin::image::section;
using wubi_pinyin::pinyin::PinyinData;
using wubi_pinyin::wubi::WubiTable;

// The order checks hold only for sections that match their checksums, that
// is as the compiler wrote them: a reader of damaged sections must stay
// inside the bytes, but its answers may be wrong.
void exercise_wubi(WubiTable table, bool trusted) {
  std::vector<std::string> codes = {"a", "k", "kh", "wqvb", "zz", ""};
  size_t n = 0;
  for (const auto m : table.all()) {
    if (n++ > 64) break;
    codes.emplace_back(m.code);
    (void)m.word.size();
  }
  for (const auto& c : codes) {
    for (const auto m : table.prefix(c))
      QUVO_FUZZ_CHECK(!trusted || m.code.substr(0, c.size()) == c);
    for (const auto m : table.by_code(c)) QUVO_FUZZ_CHECK(!trusted || m.code == c);
  }
  for (const char32_t c : {U'工', U'中', U'a', char32_t{0x20000}}) {
    (void)table.full_code(c);
    (void)table.full_code_weight(c);
  }
  (void)table.add("中国", "KHLG");
  (void)table.add("新词", "abcd");
  table.load_text("工\ta\n中国\tkhlg\t5\n");
  for (const auto m : table.prefix("a")) (void)m.weight;
}

void exercise_pinyin(PinyinData& py, bool trusted) {
  std::vector<std::string> keys = {"", "z", "zh", "zhongguo", "nihao", "n", "s"};
  size_t taken = 0;
  for (const auto w : py.all_words_by_pinyin()) {
    if (taken++ > 32) break;
    keys.emplace_back(w.key);
    (void)py.word_freq(w.word);
    (void)py.word_pinyin_of(w.word);
  }
  for (const auto& k : keys) {
    for (const auto w : py.words_by_pinyin(k)) QUVO_FUZZ_CHECK(!trusted || w.key == k);
    for (const auto w : py.words_by_initials(k)) QUVO_FUZZ_CHECK(!trusted || w.key == k);
    for (const auto w : py.words_with_prefix(k)) (void)w.word.size();
    for (const auto w : py.initials_with_prefix(k)) (void)w.code.size();
    (void)py.any_word_with_prefix(k);
    (void)py.reading_chars(k).size();
    (void)py.is_syllable(k);
    (void)py.initials_patterns(k);
    (void)py.greedy_seq(k);
  }
  for (const char32_t c : {U'中', U'国', U'a', char32_t{0x20000}}) (void)py.char_reading(c);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto bytes = wubi_pinyin::image::ImageBytes::from_buffer(
      std::string_view(reinterpret_cast<const char*>(data), size));
  const auto image = wubi_pinyin::image::Image::open(bytes);
  if (!image) return 0;
  const bool early = image->verify(wubi_pinyin::image::Group::early);
  const bool late = image->verify(wubi_pinyin::image::Group::late);
  for (uint32_t f = 0; f < 12; ++f) (void)image->digest(f);

  const std::string_view strings = image->section(sec::kEarlyStrings);
  exercise_wubi(WubiTable::from_image(image->bytes(), strings, image->section(sec::kWubi86Entries),
                                      image->section(sec::kWubi86FullCodes)),
                early);
  exercise_wubi(WubiTable::from_image(image->bytes(), strings, image->section(sec::kWubi98Entries),
                                      image->section(sec::kWubi98FullCodes)),
                early);

  const auto emoji = wubi_pinyin::emoji::EmojiMap::from_image(*image);
  for (const char* key : {"dog", "DOG", "", "smile"}) (void)emoji.lookup(key);
  const auto freqs = wubi_pinyin::engine::CharFreqs::from_image(*image);
  for (const char32_t c : {U'的', U'a', char32_t{0x2A6D6}, char32_t{0x10FFFF}}) (void)freqs.find(c);
  const auto pairs = wubi_pinyin::engine::Bigrams::from_image(*image);
  (void)pairs.contains(wubi_pinyin::engine::bigram_key(U'你', U'好'));

  PinyinData py = PinyinData::from_image(*image);
  exercise_pinyin(py, early);
  py.attach_words(*image);
  exercise_pinyin(py, early && late);
  // What a user's files and typing file on top.
  py.load_words_text("nihao\t你好\nzhongguo 中国 khlg 77\nxinci\t新词\n");
  WubiTable user;
  user.load_text("新词\tabcd\n中国\taaaa\n");
  wubi_pinyin::engine::derive_pinyin(py, {&user});
  (void)py.add_user_phrase("你好吗", "nihaoma");
  exercise_pinyin(py, early && late);
  const auto index = wubi_pinyin::engine::build_word_index(py);
  size_t walked = 0;
  index.for_each_with_prefix(py, "", [&](const wubi_pinyin::engine::WordIndexEntry& e) {
    (void)e.code.size();
    return ++walked < 256;
  });
  for (const char* prefix : {"你", "中", "a"})
    index.for_each_with_prefix(py, prefix, [](const auto& e) { return !e.word.empty(); });
  return 0;
}
