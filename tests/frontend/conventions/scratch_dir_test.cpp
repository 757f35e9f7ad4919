/*
 * Checks that a ScratchDir makes an owner-only directory, named with its prefix, directly under
 * the given base and removes it with its contents when destroyed, and that its path is empty when
 * the base is absent.
 */
#include "conventions/scratch_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(ScratchDir, PrivateUnderItsBaseAndGoneWithEverythingInIt) {
  quvo_test::TempDir base;
  std::string path;
  {
    const quvo_front::ScratchDir dir("quvo-x-", base.str());
    path = dir.path();
    ASSERT_EQ(fs::path(path).parent_path(), base.path());
    // rfind from position 0 matches only a name that begins with the prefix.
    EXPECT_EQ(fs::path(path).filename().string().rfind("quvo-x-", 0), 0u);
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_all);
    fs::create_directories(dir.file("a/b"));
    std::ofstream(dir.file("a/b/c")) << "x";
    EXPECT_TRUE(fs::exists(path + "/a/b/c"));
  }
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(fs::is_empty(base.path()));
}

TEST(ScratchDir, EmptyPathWhereNoneCanBeMade) {
  quvo_test::TempDir base;
  const quvo_front::ScratchDir dir("quvo-x-", base.file("absent"));
  EXPECT_TRUE(dir.path().empty());
}

}  // namespace
