// When an engine uses a data directory's compiled image, and when it does
// not: an image is used only while it belongs to the text files; anything
// else (damaged, cut off, another version or byte order, other text files,
// a user file that no longer begins with what the image holds) is never
// trusted: the text is loaded, with the same results, and a new image is
// compiled off the key path.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/core.h"
#include "engine/lexicon_image.h"
#include "image/image.h"
#include "support/engine_fixture.h"
#include "support/temp_dir.h"

namespace {

using wubi_pinyin::engine::Core;
using wubi_pinyin::engine::Mode;
namespace fs = std::filesystem;

std::string image_path(const quvo_test::TempDir& dir) {
  return dir.file(std::string(wubi_pinyin::engine::kImageName));
}

// Whether the directory's image is one an engine would use now.
bool image_fits(const quvo_test::TempDir& dir) {
  const auto img = wubi_pinyin::engine::open_image(dir.str());
  return img &&
         wubi_pinyin::engine::image_fits(*img, wubi_pinyin::image::Group::early, dir.str()) &&
         wubi_pinyin::engine::image_fits(*img, wubi_pinyin::image::Group::late, dir.str());
}

bool eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The candidates of a started engine for some Wubi and Pinyin input.
std::vector<std::string> answers(Core& core) {
  std::vector<std::string> out;
  for (const auto& [mode, input] : {std::pair{Mode::wubi, "wq"},
                                    {Mode::wubi, "k"},
                                    {Mode::pinyin, "nihao"},
                                    {Mode::pinyin, "zg"}}) {
    core.mode = mode;
    core.input = input;
    for (const auto& c : core.candidates()) out.push_back(c.text + "/" + c.comment);
    core.input.clear();
  }
  return out;
}

// Flips a byte in the middle of a file.
void damage(const std::string& path) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekg(0, std::ios::end);
  const auto middle = static_cast<std::streamoff>(f.tellg()) / 2;
  f.seekg(middle);
  char c = 0;
  f.read(&c, 1);
  c = static_cast<char>(c ^ 0x5a);
  f.seekp(middle);
  f.write(&c, 1);
}

TEST(LexiconImage, AFreshDirectoryGetsAnImageThatTheNextStartUses) {
  quvo_test::TempDir dir;
  quvo_test::write_fixture(dir);
  std::vector<std::string> from_text;
  {
    auto core = Core::new_background(dir.str());
    core->wait_pinyin_ready();
    EXPECT_FALSE(core->pinyin.has_base_words());
    from_text = answers(*core);
  }
  ASSERT_TRUE(eventually([&] { return image_fits(dir); }));
  auto core = Core::new_background(dir.str());
  core->wait_pinyin_ready();
  EXPECT_TRUE(core->pinyin.has_base_words());
  EXPECT_EQ(answers(*core), from_text);
}

// Each way an image can fail to belong: the engine answers from the text as
// if there were no image, and a fitting image replaces the bad one.
TEST(LexiconImage, AnImageThatDoesNotBelongIsNeverUsed) {
  struct Case {
    const char* name;
    std::function<void(const quvo_test::TempDir&)> spoil;
    bool text_changed = false;  // the reference directory gets the same change
    // A damaged byte spoils one group; the other may still serve.
    bool words_may_come_from_image = false;
  } cases[] = {
      {"a text file changed",
       [](const auto& d) { d.write("pinyin_word.dict", "nihao 你好 wqvb 5\n"); }, true},
      {"a Wubi file changed",
       [](const auto& d) { d.write("wubi86.dict", "你好 wqvb 1\n你 wq 2\n"); }, true},
      {"user.dict no longer begins as it did",
       [](const auto& d) { d.write("user.dict", "国家\tlgpe\n"); }, true},
      {"a byte in the middle flipped", [](const auto& d) { damage(image_path(d)); }, false, true},
      {"cut off",
       [](const auto& d) { fs::resize_file(image_path(d), fs::file_size(image_path(d)) - 100); }},
      {"another version",
       [](const auto& d) {
         std::fstream f(image_path(d), std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(8);
         f.put('\x7f');
       }},
      {"the other byte order",
       [](const auto& d) {
         std::fstream f(image_path(d), std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(12);
         f.write("\x01\x02\x03\x04", 4);
       }},
      {"not an image at all",
       [](const auto& d) { d.write(std::string(wubi_pinyin::engine::kImageName), "QUVO"); }},
      {"a directory",
       [](const auto& d) {
         fs::remove(image_path(d));
         fs::create_directory(image_path(d));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    quvo_test::TempDir dir, reference;
    for (const quvo_test::TempDir* d : {&dir, &reference}) {
      quvo_test::write_fixture(*d);
      d->write("user.dict", "中文\tkhyy\n");
    }
    ASSERT_TRUE(wubi_pinyin::engine::rebuild_image(dir.str()));
    c.spoil(dir);
    if (c.text_changed) c.spoil(reference);

    auto expected = Core::new_sync(reference.str());
    auto core = Core::new_background(dir.str());
    core->wait_pinyin_ready();
    if (!c.words_may_come_from_image) {
      EXPECT_FALSE(core->pinyin.has_base_words());
    }
    EXPECT_EQ(answers(*core), answers(*expected));
    if (fs::is_directory(image_path(dir))) continue;  // nothing may replace a directory
    EXPECT_TRUE(eventually([&] { return image_fits(dir); }));
  }
}

// Lines appended to user.dict and user_py.dict after the image was compiled
// are filed on top of it; the image stays in use.
TEST(LexiconImage, LinesAddedSinceTheImageAreFiledOnTop) {
  quvo_test::TempDir dir;
  quvo_test::write_fixture(dir);
  dir.write("user.dict", "中文\tkhyy\n");
  ASSERT_TRUE(wubi_pinyin::engine::rebuild_image(dir.str()));
  std::ofstream(dir.file("user.dict"), std::ios::app) << "国人\tlgww\n";
  std::ofstream(dir.file("user_py.dict"), std::ios::app) << "guoren\t国人\n";
  auto core = Core::new_background(dir.str());
  core->wait_pinyin_ready();
  EXPECT_TRUE(core->pinyin.has_base_words());
  core->input = "lgww";
  ASSERT_FALSE(core->candidates().empty());
  EXPECT_EQ(core->candidates()[0].text, "国人");
  EXPECT_EQ(core->pinyin.words_by_pinyin("guoren").size(), 1u);
}

}  // namespace
