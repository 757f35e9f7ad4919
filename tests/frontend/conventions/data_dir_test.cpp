// Preparing a data directory from the system directory: the copies go
// through a temporary file and a rename, so a full disk keeps the previous
// complete files; the image is copied when the data directory has none or an
// older one than the installed image, since otherwise the one there is the
// engine's own; nothing in the system directory
// can make the preparation wait.
#include "conventions/data_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using quvo_front::kBaseDictionaries;
using quvo_front::kLexiconImage;
using quvo_front::prepare_data_dir;
using quvo_test::read_file;
using quvo_test::TempDir;

// Runs `body` in a child process; its exit status, or -1 when it did not
// end on its own within `seconds` (it is then killed).
int in_child(const std::function<void()>& body, int seconds = 20) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    body();
    ::_exit(0);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Names in a directory that are neither base dictionaries nor the image nor
// in `expected`: what a copy left behind.
std::vector<std::string> leftovers(const TempDir& dir, const std::vector<std::string>& expected) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    bool known = name == kLexiconImage;
    for (const std::string_view base : kBaseDictionaries) known = known || name == base;
    for (const std::string& e : expected) known = known || name == e;
    if (!known) found.push_back(name);
  }
  return found;
}

// An image-like file of `size` bytes.
std::string image_bytes(size_t size, char fill) {
  return std::string(size, fill);
}

TEST(UserDataDir, UnderHomeOrTheSystemDirectoryWithoutOne) {
  const char* saved = std::getenv("HOME");
  const std::string restore = saved != nullptr ? saved : "";
  ::setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(quvo_front::user_data_dir("/sys"), "/home/someone/.local/share/fcitx5/quvo");
  ::setenv("HOME", "", 1);
  EXPECT_EQ(quvo_front::user_data_dir("/sys"), "/sys");
  ::unsetenv("HOME");
  EXPECT_EQ(quvo_front::user_data_dir("/sys"), "/sys");
  if (saved != nullptr) ::setenv("HOME", restore.c_str(), 1);
}

TEST(PrepareDataDir, RefreshesTheBaseDictionariesAndKeepsEverythingElse) {
  TempDir system, data;
  for (const std::string_view name : kBaseDictionaries)
    system.write(name, "new " + std::string(name) + "\n");
  fs::remove(system.file("polyphonic.dict"));
  data.write("wubi86.dict", "old\n");
  data.write("polyphonic.dict", "the user's copy\n");
  data.write("user.freq", "桐\t3\n");
  ::chmod(system.file("emoji.dict").c_str(), 0640);

  prepare_data_dir(data.str(), system.str());
  for (const std::string_view name : kBaseDictionaries) {
    if (name == "polyphonic.dict") continue;
    EXPECT_EQ(read_file(data.file(name)), read_file(system.file(name))) << name;
  }
  EXPECT_EQ(read_file(data.file("polyphonic.dict")), "the user's copy\n");
  EXPECT_EQ(read_file(data.file("user.freq")), "桐\t3\n");
  EXPECT_EQ(fs::status(data.file("emoji.dict")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(leftovers(data, {"user.freq"}), std::vector<std::string>{});

  // A directory that is the system directory itself is left as it is.
  prepare_data_dir(system.str(), system.str());
  EXPECT_EQ(leftovers(system, {}), std::vector<std::string>{});
}

// A full disk: the child may write files of at most 4096 bytes (SIGXFSZ
// ignored, so longer writes fail with EFBIG). The copies that no longer fit
// leave the previous complete files; the ones that fit are made; nothing is
// left behind.
TEST(PrepareDataDir, AFullDiskKeepsThePreviousCompleteFiles) {
  TempDir system, data;
  std::string big_table;
  while (big_table.size() < 20000) big_table += "工 a " + std::to_string(big_table.size()) + "\n";
  for (const std::string_view name : kBaseDictionaries)
    system.write(name, "new " + std::string(name) + "\n");
  system.write("wubi86.dict", big_table);
  system.write(kLexiconImage, image_bytes(9000, 'N'));
  const std::string old_table = "旧 a 1\n旧 b 2\n";
  data.write("wubi86.dict", old_table);
  data.write("emoji.dict", "old emoji\n");

  const int status = in_child([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(80);
    prepare_data_dir(data.str(), system.str());
  });
  ASSERT_EQ(status, 0);
  EXPECT_EQ(read_file(data.file("wubi86.dict")), old_table);
  EXPECT_FALSE(fs::exists(data.file(kLexiconImage)));
  EXPECT_EQ(read_file(data.file("emoji.dict")), read_file(system.file("emoji.dict")));
  EXPECT_EQ(read_file(data.file("bigram.dict")), read_file(system.file("bigram.dict")));
  EXPECT_EQ(leftovers(data, {}), std::vector<std::string>{});
}

// The data directory's image is the engine's own, compiled with the user's
// words: it is provided from the system directory when missing, and
// replaced only by an image installed after it was written (an upgrade).
TEST(PrepareDataDir, CopiesTheImageWhenMissingOrInstalledSince) {
  struct Case {
    const char* name;
    std::optional<std::string> installed;  // none: the system directory has no image
    std::optional<std::string> local;      // none: the data directory has none
    bool local_older;                      // the local image written an hour before
    bool replaced;
  };
  const std::string image = image_bytes(6000, 'H');
  const std::vector<Case> cases = {
      {"missing here", image, std::nullopt, false, true},
      {"the same", image, image, false, false},
      {"another one, written since the install", image, image_bytes(6001, 'U'), false, false},
      {"another one, installed since", image, image_bytes(6001, 'U'), true, true},
      {"none installed", std::nullopt, image, true, false},
      {"none anywhere", std::nullopt, std::nullopt, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir system, data;
    if (c.installed) system.write(kLexiconImage, *c.installed);
    if (c.local) data.write(kLexiconImage, *c.local);
    if (c.local_older) {
      timespec times[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
      ASSERT_EQ(::utimensat(AT_FDCWD, data.file(kLexiconImage).c_str(), times, 0), 0);
    }
    struct stat before {};
    const bool had = ::stat(data.file(kLexiconImage).c_str(), &before) == 0;

    prepare_data_dir(data.str(), system.str());
    struct stat after {};
    const bool has = ::stat(data.file(kLexiconImage).c_str(), &after) == 0;
    EXPECT_EQ(has, c.installed || c.local);
    // A file left alone keeps its inode; a replaced one is a new file.
    EXPECT_EQ(has && (!had || before.st_ino != after.st_ino), c.replaced);
    if (has) {
      EXPECT_EQ(read_file(data.file(kLexiconImage)), c.replaced ? *c.installed : *c.local);
    }
  }

  // A dangling link where the image should be is not followed.
  TempDir system, data;
  system.write(kLexiconImage, image);
  fs::create_symlink(data.file("elsewhere.bin"), data.file(kLexiconImage));
  prepare_data_dir(data.str(), system.str());
  EXPECT_TRUE(fs::is_symlink(data.file(kLexiconImage)));
  EXPECT_FALSE(fs::exists(data.file("elsewhere.bin")));
}

// A FIFO without a writer, or a device, where a dictionary or the image
// should be: the preparation neither waits nor copies it, and goes on with
// the other files.
TEST(PrepareDataDir, NeverWaitsOnAFifoOrADevice) {
  TempDir system, data;
  for (const std::string_view name : kBaseDictionaries) system.write(name, "new\n");
  fs::remove(system.file("wubi86.dict"));
  ASSERT_EQ(::mkfifo(system.file("wubi86.dict").c_str(), 0600), 0);
  fs::remove(system.file("emoji.dict"));
  fs::create_symlink("/dev/zero", system.file("emoji.dict"));
  ASSERT_EQ(::mkfifo(system.file(kLexiconImage).c_str(), 0600), 0);
  data.write("wubi86.dict", "old\n");
  data.write("emoji.dict", "old emoji\n");

  EXPECT_EQ(in_child([&] { prepare_data_dir(data.str(), system.str()); }, 10), 0);
  EXPECT_EQ(read_file(data.file("wubi86.dict")), "old\n");
  EXPECT_EQ(read_file(data.file("emoji.dict")), "old emoji\n");
  EXPECT_EQ(read_file(data.file("bigram.dict")), "new\n");
  EXPECT_FALSE(fs::exists(data.file(kLexiconImage)));
  EXPECT_EQ(leftovers(data, {}), std::vector<std::string>{});
}

}  // namespace
