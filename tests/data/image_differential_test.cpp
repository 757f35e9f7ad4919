// The shipped dictionaries through their compiled image and through their
// text files, with a user's files on top (added words, favourites, learned
// phrases and counts, and lines added after the image was compiled): both
// engines must answer every key of long random sessions in both modes and
// both schemes alike.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core.h"
#include "engine/lexicon_image.h"
#include "support/differential_session.h"
#include "support/temp_dir.h"
#include "text/utf8.h"

namespace {

using wubi_pinyin::engine::Core;

// Copied unchanged into both directories before the user's files are written beside them, so both
// engines start from the same shipped data.
constexpr std::string_view kBaseDicts[] = {
    "wubi86.dict", "wubi98.dict",    "hanzi_pinyin.dict", "pinyin_word.dict",
    "emoji.dict",  "char_freq.dict", "bigram.dict",       "polyphonic.dict"};

// Fields of every `step`-th line of a shipped dictionary.
std::vector<std::vector<std::string>> sample(std::string_view name, size_t step) {
  std::vector<std::vector<std::string>> out;
  // A missing file leaves the stream failed, so getline stops at once and the sample comes back
  // empty.
  std::ifstream in(std::string(QUVO_DICT_DIR) + "/" + std::string(name));
  size_t n = 0;
  for (std::string line; std::getline(in, line); ++n) {
    if (n % step != 0) continue;
    std::vector<std::string> fields;
    // Splits on runs of spaces and tabs, so "你 wq  12" gives {"你", "wq", "12"}.
    for (size_t pos = 0; pos < line.size();) {
      const size_t start = line.find_first_not_of(" \t", pos);
      if (start == std::string::npos) break;
      const size_t end = line.find_first_of(" \t", start);
      // When no separator follows, a length of npos makes substr take the rest of the line.
      fields.push_back(line.substr(start, end == std::string::npos ? end : end - start));
      pos = end == std::string::npos ? line.size() : end;
    }
    // Blank and one-field lines are dropped, so callers can read f[0] and f[1] without checks.
    if (fields.size() >= 2) out.push_back(std::move(fields));
  }
  return out;
}

class ShippedImageDifferential : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A fixed seed makes the user's files, and so both directories, the same on every run.
    std::mt19937 rng(2024);
    const auto wubi = sample("wubi86.dict", 97);
    const auto words = sample("pinyin_word.dict", 127);
    auto& m = material_;
    for (const auto& f : wubi) m.wubi_codes.push_back(f[1]);
    // Only first fields made of a-z alone become pinyin keys, so every typed key is a plain
    // letter.
    for (const auto& f : words)
      if (f[0].find_first_not_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos)
        m.pinyin_keys.push_back(f[0]);

    // A user's files: words added under new codes and under their own,
    // favourites, learned phrases (some of them words the lists file
    // already), learned counts.
    std::string user_dict, user_py, aihao_wb, aihao_py, freq, user_dict_more, user_py_more;
    // Odd i go into the files written before compiling; even i go into the _more strings appended
    // afterwards, so some lines sit on top of the image.
    for (int i = 0; i < 60; ++i) {
      const auto& a = words[rng() % words.size()];
      const auto& b = words[rng() % words.size()];
      // If a and b have third fields "abcd" and "efgh", the code is "abef"; if either word lacks a
      // third field, the fixed "abcd" is used.
      const std::string code =
          a.size() >= 3 && b.size() >= 3 ? a[2].substr(0, 2) + b[2].substr(0, 2) : "abcd";
      (i % 2 ? user_dict : user_dict_more) += a[1] + b[1] + "\t" + code + "\n";
      (i % 2 ? user_py : user_py_more) += a[0] + b[0] + "\t" + a[1] + b[1] + "\n";
      // Every fifth round lists a shipped word again under its own third field.
      if (i % 5 == 0) user_dict += a[1] + "\t" + (a.size() >= 3 ? a[2] : "aaaa") + "\n";
      if (i % 7 == 0) user_py += a[0] + "\t" + a[1] + "\n";
      // Every third round gives a word a learned count between 1 and 30.
      if (i % 3 == 0) freq += a[1] + "\t" + std::to_string(1 + rng() % 30) + "\n";
      // Joins the two words in the other order, b then a, and hands that join to the session to
      // add while typing.
      m.words_to_add.emplace_back(b[1] + a[1], code);
    }
    for (int i = 0; i < 5; ++i) {
      const auto& w = wubi[rng() % wubi.size()];
      aihao_wb += w[0] + " " + w[1] + "\n";
      const auto& p = words[rng() % words.size()];
      aihao_py += p[0] + " " + p[1] +
                  (i % 2 ? " " + (p.size() >= 3 ? p[2] : "abcd") + " 77777" : "") + "\n";
    }
    const std::vector<std::pair<std::string, std::string>> user_files = {
        {"user.dict", user_dict},
        {"user_py.dict", user_py},
        {"aihao_wb.dict", aihao_wb},
        {"aihao_py.dict", aihao_py},
        {"user.freq", freq}};

    // Both directories get the same files, but only image_dir gets a compiled image.
    text_dir_ = std::make_unique<quvo_test::TempDir>();
    image_dir_ = std::make_unique<quvo_test::TempDir>();
    for (const auto* dir : {text_dir_.get(), image_dir_.get()}) {
      for (std::string_view name : kBaseDicts)
        std::filesystem::copy_file(std::string(QUVO_DICT_DIR) + "/" + std::string(name),
                                   dir->path() / name);
      for (const auto& [name, content] : user_files) dir->write(name, content);
    }
    // The result is only stored here and is checked by EnginesStandOnTextAndImage.
    compiled_ = wubi_pinyin::engine::rebuild_image(image_dir_->str());
    // Lines the user's files gain after the image was compiled.
    for (const auto* dir : {text_dir_.get(), image_dir_.get()}) {
      // The temporary stream opens in append mode and closes at the end of the statement, so the
      // lines are on disk before the engines start.
      std::ofstream(dir->file("user.dict"), std::ios::app) << user_dict_more;
      std::ofstream(dir->file("user_py.dict"), std::ios::app) << user_py_more;
    }
    // The engines start only after every file has its final content.
    text_ = Core::new_background(text_dir_->str());
    image_ = Core::new_background(image_dir_->str());
    // Both pinyin builds finish before any test types a key.
    text_->wait_pinyin_ready();
    image_->wait_pinyin_ready();
  }
  static void TearDownTestSuite() {
    // The engines are reset before their directories, because a Core may write its user files when
    // it is destroyed.
    text_.reset();
    image_.reset();
    text_dir_.reset();
    image_dir_.reset();
  }

  // These are static so one costly setup serves every test; the tests change engine state, such as
  // mode, scheme and learned words, on the shared engines.
  static inline bool compiled_ = false;
  static inline quvo_test::SessionMaterial material_;
  static inline std::unique_ptr<quvo_test::TempDir> text_dir_, image_dir_;
  static inline std::unique_ptr<Core> text_, image_;
};

TEST_F(ShippedImageDifferential, EnginesStandOnTextAndImage) {
  EXPECT_TRUE(compiled_);
  // Only the image engine has base words, which shows it really stands on the image.
  EXPECT_FALSE(text_->pinyin.has_base_words());
  EXPECT_TRUE(image_->pinyin.has_base_words());
}

TEST_F(ShippedImageDifferential, RandomSessionsAgree) {
  // Stops at the first seed that fails, so one mismatch does not flood the output.
  for (uint32_t seed = 1; seed <= 4 && !HasFailure(); ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // Each seed sends its own keys to the same engines, so words learned under earlier seeds carry
    // into later ones for both engines alike.
    quvo_test::DifferentialSession session(*text_, *image_, seed);
    session.run(material_, 600);
    // Records the key count for each seed as a test property.
    RecordProperty("keys_seed_" + std::to_string(seed), static_cast<int>(session.steps()));
  }
}

// Every sampled code and pinyin, and its prefixes, in both schemes.
TEST_F(ShippedImageDifferential, CandidateListsAgree) {
  quvo_test::DifferentialSession session(*text_, *image_, 0);
  for (const bool scheme98 : {false, true}) {
    for (Core* c : {text_.get(), image_.get()}) {
      // Both engines are put in the same scheme, in Wubi mode, with an empty composition before
      // that scheme's codes are typed.
      c->scheme98 = scheme98;
      c->mode = wubi_pinyin::engine::Mode::wubi;
      c->clear_composition();
    }
    for (const std::string& code : material_.wubi_codes) {
      session.type(code);
      // 0xff1b is the X11 Escape keysym; it clears the composition between inputs.
      session.key(0xff1b);
      if (HasFailure()) return;
    }
  }
  // The loop leaves both engines in Wubi mode with the 98 scheme, so one toggle puts both into
  // pinyin.
  session.toggle_mode();
  for (const std::string& key : material_.pinyin_keys) {
    session.type(key);
    session.key(0xff1b);
    if (HasFailure()) return;
  }
  RecordProperty("keys", static_cast<int>(session.steps()));
  std::printf("%zu codes and %zu pinyin inputs, %zu keys to both engines\n",
              material_.wubi_codes.size(), material_.pinyin_keys.size(), session.steps());
}

}  // namespace
