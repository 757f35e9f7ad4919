// An engine that stands on a compiled image, with the user's files filed on
// top of it, must answer exactly like one loaded from the text files alone.
// Random small dictionaries make every layering case common: words derived
// from the Wubi tables that a user word list then lists, user words under
// codes before and after the tables' own, user word lists with frequencies,
// favourites, learned counts, words added while typing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/core.h"
#include "engine/lexicon_image.h"
#include "support/differential_session.h"
#include "support/temp_dir.h"
#include "text/utf8.h"

namespace {

using quvo_test::TempDir;
using wubi_pinyin::engine::Core;

constexpr const char* kSyllables[] = {"a",   "ba",  "zhong", "zong", "guo", "ni", "hao",
                                      "ren", "shi", "si",    "xian", "xi",  "an", "de"};

struct Files {
  std::vector<std::pair<std::string, std::string>> files;  // (name, content)
  // Lines appended to the user's growing files after the image was compiled.
  std::vector<std::pair<std::string, std::string>> appended;
  quvo_test::SessionMaterial material;
};

std::string random_code(std::mt19937& rng, size_t len) {
  std::string code;
  // A small alphabet, so codes share prefixes and collide.
  for (size_t i = 0; i < len; ++i) code.push_back(static_cast<char>('a' + rng() % 5));
  return code;
}

Files random_files(uint32_t seed) {
  std::mt19937 rng(seed);
  Files f;
  const size_t nchars = 30;
  std::vector<std::string> chars, reading;
  std::string hanzi;
  for (size_t i = 0; i < nchars; ++i) {
    chars.push_back(wubi_pinyin::text::encode_utf8(static_cast<char32_t>(0x4E00 + 17 * i)));
    reading.push_back(kSyllables[rng() % std::size(kSyllables)]);
    hanzi += chars[i] + " " + reading[i] + "\n";
    if (rng() % 5 == 0) hanzi += chars[i] + " " + kSyllables[rng() % std::size(kSyllables)] + "\n";
  }
  const auto random_word = [&](size_t len) {
    std::string w, p;
    for (size_t k = 0; k < len; ++k) {
      const size_t c = rng() % nchars;
      w += chars[c];
      p += reading[c];
    }
    return std::pair{w, p};
  };

  std::string wubi86, wubi98, words, poly, user_dict, aihao_wb, user_py, aihao_py, freq;
  std::vector<std::pair<std::string, std::string>> wubi_words;  // (word, pinyin)
  for (size_t i = 0; i < nchars; ++i) {
    wubi86 +=
        chars[i] + " " + random_code(rng, 1 + rng() % 4) + " " + std::to_string(rng() % 500) + "\n";
    if (rng() % 2)
      wubi98 += chars[i] + " " + random_code(rng, 1 + rng() % 4) + " " +
                std::to_string(rng() % 500) + "\n";
  }
  for (int i = 0; i < 60; ++i) {
    const auto [w, p] = random_word(2 + rng() % 2);
    wubi_words.emplace_back(w, p);
    const std::string code = random_code(rng, 3 + rng() % 2);
    wubi86 += w + " " + code + " " + std::to_string(rng() % 1000) + "\n";
    if (rng() % 3 == 0)
      wubi98 += w + " " + random_code(rng, 4) + " " + std::to_string(rng() % 1000) + "\n";
    if (rng() % 4 == 0) wubi86 += w + " " + random_code(rng, 4) + "\n";  // a second code
    f.material.wubi_codes.push_back(code);
    // Half of the Wubi words are also in the word list, some under another
    // pinyin; the rest are derived.
    if (rng() % 2 == 0) {
      const std::string pinyin =
          rng() % 5 == 0 ? std::string(kSyllables[rng() % std::size(kSyllables)]) + p : p;
      words += pinyin + " " + w + (rng() % 2 ? " " + code : "") +
               (rng() % 2 ? " " + std::to_string(rng() % 2000) : "") + "\n";
    }
    f.material.pinyin_keys.push_back(p);
  }
  for (int i = 0; i < 40; ++i) {
    const auto [w, p] = random_word(2 + rng() % 3);
    words += p + " " + w + " " + random_code(rng, 4) + " " + std::to_string(rng() % 3000) + "\n";
    f.material.pinyin_keys.push_back(p);
  }
  for (int i = 0; i < 4; ++i) {
    const auto& [w, p] = wubi_words[rng() % wubi_words.size()];
    poly += w;
    for (size_t k = 0; k < wubi_pinyin::text::char_count(w); ++k)
      poly += std::string(" ") + kSyllables[rng() % std::size(kSyllables)];
    poly += "\n";
  }
  // The user's files.
  for (int i = 0; i < 12; ++i) {
    const auto& [w, p] = rng() % 2 ? wubi_words[rng() % wubi_words.size()] : random_word(2);
    const std::string code = random_code(rng, 2 + rng() % 3);
    user_dict +=
        w + "\t" + code + (rng() % 3 == 0 ? "\t" + std::to_string(rng() % 900) : "") + "\n";
    f.material.wubi_codes.push_back(code);
  }
  for (int i = 0; i < 4; ++i) {
    const auto& [w, p] = wubi_words[rng() % wubi_words.size()];
    aihao_wb +=
        rng() % 2 ? w + " " + random_code(rng, 4) + "\n" : random_code(rng, 4) + " " + w + "\n";
  }
  for (int i = 0; i < 10; ++i) {
    // Derived words listed under their own pinyin, and new phrases.
    const auto& [w, p] =
        rng() % 2 ? wubi_words[rng() % wubi_words.size()] : random_word(2 + rng() % 2);
    user_py +=
        p + "\t" + w +
        (rng() % 4 == 0 ? " " + random_code(rng, 4) + " " + std::to_string(rng() % 5000) : "") +
        "\n";
  }
  for (int i = 0; i < 3; ++i) {
    const auto& [w, p] = wubi_words[rng() % wubi_words.size()];
    aihao_py += p + " " + w + (rng() % 2 ? " " + random_code(rng, 4) : "") + "\n";
  }
  for (int i = 0; i < 20; ++i) {
    const auto& [w, p] = wubi_words[rng() % wubi_words.size()];
    freq += (rng() % 2 ? w : chars[rng() % nchars]) + "\t" + std::to_string(1 + rng() % 5) + "\n";
  }
  std::string char_freq, bigram;
  for (size_t i = 0; i < nchars; i += 2)
    char_freq += chars[i] + "\t" + std::to_string(rng() % 10000) + "\n";
  for (int i = 0; i < 10; ++i) bigram += chars[rng() % nchars] + chars[rng() % nchars] + "\t1\n";
  for (int i = 0; i < 8; ++i) {
    const auto [w, p] = random_word(2);
    f.material.words_to_add.emplace_back(w, random_code(rng, 4));
  }
  // What the user's files gain after the image: the same kinds of lines.
  std::string user_dict_more, user_py_more;
  for (int i = 0; i < 5; ++i) {
    const auto& [w, p] = rng() % 2 ? wubi_words[rng() % wubi_words.size()] : random_word(2);
    user_dict_more += w + "\t" + random_code(rng, 2 + rng() % 3) + "\n";
    const auto& [w2, p2] = rng() % 2 ? wubi_words[rng() % wubi_words.size()] : random_word(2);
    user_py_more += p2 + "\t" + w2 + "\n";
  }
  if (seed % 3 != 0) f.appended = {{"user.dict", user_dict_more}, {"user_py.dict", user_py_more}};
  f.files = {{"wubi86.dict", wubi86},     {"wubi98.dict", wubi98},   {"hanzi_pinyin.dict", hanzi},
             {"pinyin_word.dict", words}, {"polyphonic.dict", poly}, {"char_freq.dict", char_freq},
             {"bigram.dict", bigram},     {"emoji.dict", "dog 🐶\n"}, {"user.dict", user_dict},
             {"aihao_wb.dict", aihao_wb}, {"user_py.dict", user_py}, {"aihao_py.dict", aihao_py},
             {"user.freq", freq}};
  return f;
}

// Engines on two copies of the files: one loads the text, the other stands
// on the image compiled from the base files.
struct EnginePair {
  TempDir text_dir, image_dir;
  std::unique_ptr<Core> text, image;

  explicit EnginePair(const Files& f) {
    for (const auto& [name, content] : f.files) {
      text_dir.write(name, content);
      image_dir.write(name, content);
    }
    EXPECT_TRUE(wubi_pinyin::engine::rebuild_image(image_dir.str()));
    for (const auto& [name, lines] : f.appended) {
      for (const TempDir* d : {&text_dir, &image_dir}) {
        std::ofstream out(d->file(name), std::ios::app | std::ios::binary);
        out << lines;
      }
    }
    text = Core::new_background(text_dir.str());
    image = Core::new_background(image_dir.str());
    text->wait_pinyin_ready();
    image->wait_pinyin_ready();
  }
};

TEST(ImageDifferential, RandomDictionariesAndSessionsAgree) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Files f = random_files(seed);
    EnginePair engines(f);
    ASSERT_FALSE(engines.text->pinyin.has_base_words());
    ASSERT_TRUE(engines.image->pinyin.has_base_words());
    quvo_test::DifferentialSession session(*engines.text, *engines.image, seed);
    session.run(f.material, 300);
    if (::testing::Test::HasFailure()) return;
    // What both learned reached their files alike.
    for (const char* name : {"user.dict", "user_py.dict"})
      EXPECT_EQ(quvo_test::read_file(engines.text_dir.file(name)),
                quvo_test::read_file(engines.image_dir.file(name)))
          << name;
  }
}

// Words derived from the Wubi tables keep the order the derivation met them
// in: by code, and under one code the tables' words before the user's. Equal
// weights make that order the order of the candidates.
TEST(ImageDifferential, DerivedWordsKeepTheirOrderUnderOneCode) {
  struct Case {
    const char* name;
    const char* user_dict;
    const char* user_py;
  } cases[] = {
      {"a new user word under the tables' code", "妮号\taaaa\n", ""},
      {"a table word again under its own code", "你好\taaaa\n", ""},
      {"a table word under an earlier code", "你好\taaab\n", ""},
      {"a table word under a later code", "你好\tzzzz\n", ""},
      {"a table word listed by the user under its pinyin", "", "nihao\t你好\n"},
      {"a table word listed under another pinyin", "", "nihaoa\t你好\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Files f;
    // Three words read nihao, none in the word list: all derived.
    f.files = {{"wubi86.dict", "你好 aaaa\n妮好 aaaa\n你号 aaac\n"},
               {"hanzi_pinyin.dict", "你妮 ni\n好号 hao\n中 zhong\n国 guo\n"},
               {"pinyin_word.dict", "zhongguo 中国 zzzz 0\n"},
               {"user.dict", c.user_dict},
               {"user_py.dict", c.user_py}};
    EnginePair engines(f);
    for (Core* e : {engines.text.get(), engines.image.get()})
      e->mode = wubi_pinyin::engine::Mode::pinyin;
    quvo_test::DifferentialSession session(*engines.text, *engines.image, 1);
    for (const char* key : {"nihao", "nh", "ni", "zhongguo", "zg"}) {
      session.type(key);
      session.same_candidates();
      session.key(0xff1b);
    }
  }
}

TEST(ImageDifferential, WordIndexesAgree) {
  for (uint32_t seed = 100; seed < 140; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    EnginePair engines(random_files(seed));
    const auto& text_index = engines.text->word_index;
    const auto& image_index = engines.image->word_index;
    ASSERT_EQ(text_index.size(), image_index.size());
    // A walk meets as many records as the index counts.
    const auto a = text_index.records(engines.text->pinyin);
    const auto b = image_index.records(engines.image->pinyin);
    ASSERT_EQ(a.size(), text_index.size());
    ASSERT_EQ(b.size(), image_index.size());
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].word, b[i].word) << i;
      EXPECT_EQ(a[i].pinyin, b[i].pinyin) << a[i].word;
      EXPECT_EQ(a[i].code, b[i].code) << a[i].word;
    }
  }
}

}  // namespace
