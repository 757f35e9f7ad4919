/*
 * Checks what building a Core reads and writes. Favourite templates are written only when the file
 * is absent. The user file paths are formed under a directory that need not exist. The tests also
 * cover how each favourite file is parsed, that synchronous and background builds give the same
 * word data, that polling installs a background build and drops the candidate cache, and that
 * user.freq is written at destruction only after a change. Each test works in its own TempDir,
 * holding either single files or the shared fixture.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "engine/core.h"
#include "engine/favourites.h"
#include "support/engine_fixture.h"
#include "support/temp_dir.h"

using wubi_pinyin::engine::Core;
using wubi_pinyin::engine::kPinyinFavouriteTemplate;
using wubi_pinyin::engine::kWubiFavouriteTemplate;
using wubi_pinyin::engine::Mode;

namespace {

std::vector<std::string> texts(const wubi_pinyin::engine::CandidateList& list) {
  // Keeps only the candidate text, so lists compare without their comments.
  std::vector<std::string> out;
  for (const auto& c : list) out.push_back(c.text);
  return out;
}

}  // namespace

TEST(Construction, OnlyWubi86WorksAtOnceAndTemplatesAreWrittenOnce) {
  quvo_test::TempDir dir;
  dir.write("wubi86.dict", quvo_test::kWubi86);
  {
    // With wubi86.dict alone, a background-built core answers a Wubi code at once.
    auto core = Core::new_background(dir.str());
    core->input = "wqvb";
    EXPECT_EQ(texts(core->candidates()), (std::vector<std::string>{"你好"}));
  }
  // These checks run after the core is destroyed at the closing brace.
  EXPECT_EQ(quvo_test::read_file(dir.file("aihao_py.dict")), kPinyinFavouriteTemplate);
  EXPECT_EQ(quvo_test::read_file(dir.file("aihao_wb.dict")), kWubiFavouriteTemplate);
  // The sizes pin the template contents byte for byte.
  EXPECT_EQ(kPinyinFavouriteTemplate.size(), 831u);
  EXPECT_EQ(kWubiFavouriteTemplate.size(), 762u);

  // The user's own edits are never overwritten.
  dir.write("aihao_wb.dict", "大家好 dtuj\n");
  { auto core = Core::new_sync(dir.str()); }
  EXPECT_EQ(quvo_test::read_file(dir.file("aihao_wb.dict")), "大家好 dtuj\n");
}

TEST(Construction, PathsAndMissingDirectory) {
  quvo_test::TempDir dir;
  const std::string missing = dir.file("nowhere");
  // The directory is not created; each path is the directory joined with "/" and the file name.
  auto core = Core::new_sync(missing);
  EXPECT_EQ(core->user_dict_path, missing + "/user.dict");
  EXPECT_EQ(core->user_freq_path, missing + "/user.freq");
  EXPECT_EQ(core->user_py_path, missing + "/user_py.dict");
  core->input = "a";
  EXPECT_TRUE(core->candidates().empty());
  EXPECT_FALSE(quvo_test::file_exists(missing));
}

TEST(Construction, PinyinFavouritesTakeTheSecondField) {
  quvo_test::TempDir dir;
  // Surrounding spaces are trimmed, extra fields are ignored and U+3000 counts as a separator;
  // one-field, blank and "#" lines give no word.
  dir.write("aihao_py.dict",
            "dalao 大佬\n"
            "  nihao 你好啊 xx 5  \n"
            "xiexie\u3000谢谢\n"
            "single\n"
            "\n"
            "# haha 哈哈\n");
  auto core = Core::new_sync(dir.str());
  EXPECT_EQ(core->favourite_words, (wubi_pinyin::text::StringSet{"大佬", "你好啊", "谢谢"}));
}

TEST(Construction, FavouriteReadersStopAtAnInvalidLine) {
  quvo_test::TempDir dir;
  // The invalid byte ends the favourite reading, so 自定词 after it is never loaded.
  dir.write("aihao_wb.dict", "大家好 dtuj\n\xff\n自定词 qtny\n");
  dir.write("aihao_py.dict", "dalao 大佬\n\xfe\nhaha 哈哈\n");
  auto core = Core::new_sync(dir.str());
  EXPECT_EQ(core->favourite_words, (wubi_pinyin::text::StringSet{"大家好", "大佬"}));
  EXPECT_EQ(core->wubi86.by_code("dtuj").size(), 1u);
  // A Wubi favourite is filed under both schemes.
  EXPECT_EQ(core->wubi98.by_code("dtuj").size(), 1u);
  EXPECT_TRUE(core->wubi86.by_code("qtny").empty());
  // Pinyin word lists skip the bad line and go on.
  EXPECT_FALSE(core->pinyin.words_by_pinyin("haha").empty());
}

TEST(Construction, WubiFavouritesInEitherColumnOrder) {
  quvo_test::TempDir dir;
  dir.write("hanzi_pinyin.dict", "大 da\n家 jia\n好 hao\n");
  // Only "DTUJ 大家好" is read code first; "abc xyz" and "大家 好" are read word then code, and the
  // upper-case code is found as "dtuj".
  dir.write("aihao_wb.dict", "DTUJ 大家好\nabc xyz\n大家 好\n");
  auto core = Core::new_sync(dir.str());
  ASSERT_EQ(core->wubi86.by_code("dtuj").size(), 1u);
  EXPECT_EQ(core->wubi86.by_code("dtuj")[0].word, "大家好");
  // A Wubi favourite gets weight 1000.
  EXPECT_EQ(core->wubi86.by_code("dtuj")[0].weight, 1000u);
  EXPECT_EQ(core->wubi98.by_code("xyz")[0].word, "abc");
  EXPECT_EQ(core->wubi86.by_code("好")[0].word, "大家");
  // A three-character favourite gets derived pinyin and initials.
  EXPECT_EQ(core->pinyin.words_by_pinyin("dajiahao").size(), 1u);
  EXPECT_EQ(core->pinyin.words_by_initials("djh").size(), 1u);
}

TEST(Construction, SyncAndBackgroundGiveTheSameWordData) {
  quvo_test::TempDir dir;
  quvo_test::write_fixture(dir);
  auto sync = Core::new_sync(dir.str());
  // new_sync builds the pinyin data before it returns.
  EXPECT_FALSE(sync->pinyin_pending());
  EXPECT_FALSE(sync->word_index.empty());
  sync->wait_pinyin_ready();  // returns at once

  auto bg = Core::new_background(dir.str());
  // Right after construction the background build has not yet filled the word index.
  EXPECT_TRUE(bg->word_index.empty());
  bg->wait_pinyin_ready();
  EXPECT_FALSE(bg->pinyin_pending());
  bg->wait_pinyin_ready();  // a second wait returns at once
  ASSERT_EQ(bg->word_index.size(), sync->word_index.size());
  // Both walks are compared record by record, so the order must match too.
  const auto bg_records = bg->word_index.records(bg->pinyin);
  const auto sync_records = sync->word_index.records(sync->pinyin);
  ASSERT_EQ(bg_records.size(), bg->word_index.size());
  for (size_t i = 0; i < bg->word_index.size(); ++i) {
    EXPECT_EQ(bg_records[i].word, sync_records[i].word);
    EXPECT_EQ(bg_records[i].pinyin, sync_records[i].pinyin);
  }
  EXPECT_EQ(bg->char_freq_table, sync->char_freq_table);
  EXPECT_EQ(bg->bigram, sync->bigram);
}

TEST(Construction, PollInstallsThePackageOnceAndDropsTheCache) {
  quvo_test::TempDir dir;
  quvo_test::write_fixture(dir);
  auto core = Core::new_background(dir.str());
  core->mode = Mode::pinyin;
  // A phrase learned before the package arrives survives its installation.
  ASSERT_TRUE(core->pinyin.add_user_phrase("你好", "nihaoma"));
  // A list cached before the package arrives is dropped with the old data.
  core->cand_cache = Core::CandCache{"ni", Mode::pinyin, false, {{"你", ""}}};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Polls every 2 ms for up to 60 s; poll_pinyin_build is what installs the finished build.
  while (core->pinyin_pending() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    core->poll_pinyin_build();
  }
  ASSERT_FALSE(core->pinyin_pending());
  EXPECT_FALSE(core->cand_cache.has_value());
  EXPECT_FALSE(core->word_index.empty());
  // Both the learned phrase and the package's word are found afterwards.
  EXPECT_EQ(core->pinyin.words_by_pinyin("nihaoma").size(), 1u);
  EXPECT_EQ(core->pinyin.words_by_pinyin("nihao").size(), 1u);
  core->poll_pinyin_build();  // nothing pending: a no-op
  EXPECT_FALSE(core->word_index.empty());
}

TEST(Construction, DestroyWhileBuildingNeitherBlocksNorCrashes) {
  quvo_test::TempDir dir;
  quvo_test::write_fixture(dir);
  // Each core is destroyed soon after its build starts; fifty rounds hit different moments of the
  // build.
  for (int i = 0; i < 50; ++i) {
    auto core = Core::new_background(dir.str());
    core->input = "k";
    (void)core->candidates();
  }
}

TEST(Construction, FrequencyFileWrittenAtDestructionOnlyWhenChanged) {
  quvo_test::TempDir dir;
  quvo_test::write_fixture(dir);
  { auto core = Core::new_sync(dir.str()); }
  // An unchanged core leaves no frequency file behind.
  EXPECT_FALSE(quvo_test::file_exists(dir.file("user.freq")));
  {
    auto core = Core::new_sync(dir.str());
    core->freq.bump("工");
    // The dirty flag is set by hand next to the bump, and destruction then writes "word\tcount".
    core->freq_dirty = true;
  }
  EXPECT_EQ(quvo_test::read_file(dir.file("user.freq")), "工\t1\n");
}
