#include "engine/lexicon_image.h"

#include <cerrno>
#include <vector>

#include <unistd.h>

#include "emoji/emoji_map.h"
#include "engine/scoring_data.h"
#include "engine/tuning.h"
#include "engine/word_index.h"
#include "image/checksum.h"
#include "pinyin/pinyin_data.h"
#include "text/file_open.h"
#include "text/file_write.h"
#include "wubi/wubi_table.h"

namespace wubi_pinyin::engine {

namespace {

namespace sec = image::section;

// Numbers of the files, as in kBaseDictionaries, then the growing user
// files (their digests cover the prefix the image holds).
enum File : uint32_t {
  kWubi86,
  kWubi98,
  kReadings,
  kWords,
  kEmoji,
  kCharFreq,
  kBigram,
  kPolyphonic,
  kUserDict,
  kUserPy
};

constexpr File kEarlyFiles[] = {kWubi86, kWubi98, kReadings, kPolyphonic, kEmoji};

using tuning::kTailWorthCompiling;

std::string path_of(const std::string& dir, uint32_t file) {
  const std::string_view name =
      file < kUserDict ? kBaseDictionaries[file] : kGrowingUserFiles[file - kUserDict];
  return dir + "/" + std::string(name);
}

// The content of a growing user file (empty when it cannot be read).
std::string read_user_file(const std::string& path) {
  std::string content;
  if (!text::read_whole_file(path, content)) content.clear();
  return content;
}

// The whole lines of a text: up to and including its last LF.
std::string_view whole_lines(std::string_view content) {
  const size_t lf = content.rfind('\n');
  return lf == std::string_view::npos ? std::string_view{} : content.substr(0, lf + 1);
}

image::FileDigest digest_of(std::string_view bytes) {
  return {true, bytes.size(), image::checksum_of(bytes)};
}

// The part of a growing user file after the prefix an image recorded, or
// nothing when the file no longer begins with it.
std::optional<std::string> tail_after(const image::Image& img, uint32_t file,
                                      const std::string& dir) {
  const std::optional<image::FileDigest> recorded = img.digest(file);
  if (!recorded || !recorded->present) return std::nullopt;
  std::string content = read_user_file(path_of(dir, file));
  if (content.size() < recorded->size) return std::nullopt;
  const std::string_view prefix = std::string_view(content).substr(0, recorded->size);
  if (!(digest_of(prefix) == *recorded)) return std::nullopt;
  content.erase(0, recorded->size);
  return content;
}

// Size and checksum of a file as a loader would read it; absent when it
// cannot be opened as a regular file or a read fails.
image::FileDigest digest_file(const std::string& path) {
  image::FileDigest d;
  const int fd = text::open_regular_for_read(path);
  if (fd < 0) return d;
  image::Checksum sum;
  std::vector<char> buffer(size_t{1} << 16);
  bool ok = true;
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got > 0) {
      sum.update(buffer.data(), static_cast<size_t>(got));
      d.size += static_cast<uint64_t>(got);
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    ok = got == 0;
    break;
  }
  ::close(fd);
  if (!ok) return {};
  d.present = true;
  d.checksum = sum.value();
  return d;
}

// The stored weight of a (word, code) pair under one table: the weight of
// the first entry of the word under the code, else the word's frequency.
pinyin::PinyinData::EntryWeight weigh(const wubi::WubiTable& t86, const wubi::WubiTable& t98,
                                      const pinyin::PinyinData& data, std::string_view word,
                                      std::string_view code) {
  pinyin::PinyinData::EntryWeight w;
  const uint32_t freq = data.word_freq(word).value_or(0);
  w.w86 = w.w98 = freq;
  if (code.empty()) return w;
  for (const wubi::WubiTable::Match m : t86.by_code(code)) {
    if (m.word != word) continue;
    w.w86 = m.weight;
    w.hit86 = true;
    break;
  }
  for (const wubi::WubiTable::Match m : t98.by_code(code)) {
    if (m.word != word) continue;
    w.w98 = m.weight;
    w.hit98 = true;
    break;
  }
  return w;
}

}  // namespace

namespace {

// The early group: both Wubi tables with the user's words, the readings
// and the emoji. Leaves the readings loaded in `data`.
void write_early_sections(const std::string& dir, std::string_view user_dict,
                          image::ImageWriter& out, image::StringPoolWriter& early,
                          wubi::WubiTable& t86, wubi::WubiTable& t98, pinyin::PinyinData& data) {
  const auto write_table = [&](wubi::WubiTable& t, uint32_t file, uint32_t entries_id,
                               uint32_t full_codes_id) {
    t.load(path_of(dir, file));
    t.load_text(user_dict);
    std::string entries, full_codes;
    t.write_image(early, entries, full_codes);
    out.add_section(entries_id, image::Group::early, entries);
    out.add_section(full_codes_id, image::Group::early, full_codes);
  };
  write_table(t86, kWubi86, sec::kWubi86Entries, sec::kWubi86FullCodes);
  write_table(t98, kWubi98, sec::kWubi98Entries, sec::kWubi98FullCodes);

  data.load(path_of(dir, kReadings));
  data.load_polyphonic(path_of(dir, kPolyphonic));
  data.write_readings(out, early);
  emoji::EmojiMap emoji;
  emoji.load(path_of(dir, kEmoji));
  emoji.write_image(out, early);
}

// The late group: the word lexicon as the background build makes it (the
// word lists, then the words of both Wubi tables and the user's in one
// merged table), its weights, the character frequencies and the pairs.
void write_late_sections(const std::string& dir, std::string_view user_dict,
                         std::string_view user_py, image::ImageWriter& out,
                         image::StringPoolWriter& late, const wubi::WubiTable& t86,
                         const wubi::WubiTable& t98, pinyin::PinyinData& data) {
  data.load_words(path_of(dir, kWords));
  data.load_words_text(user_py);
  {
    wubi::WubiTable merged;
    merged.load(path_of(dir, kWubi86));
    merged.load(path_of(dir, kWubi98));
    merged.load_text(user_dict);
    derive_pinyin(data, {&merged});
  }
  data.write_words(out, late, [&](std::string_view word, std::string_view code) {
    return weigh(t86, t98, data, word, code);
  });
  CharFreqs(load_char_freq(path_of(dir, kCharFreq))).write_image(out);
  Bigrams(load_bigram(path_of(dir, kBigram))).write_image(out);
}

}  // namespace

std::optional<std::string> compile_image(const std::string& dir) {
  std::vector<image::FileDigest> before;
  for (uint32_t f = 0; f < std::size(kBaseDictionaries); ++f)
    before.push_back(digest_file(path_of(dir, f)));

  // The growing user files as they are now, whole lines only.
  const std::string user_dict_now = read_user_file(path_of(dir, kUserDict));
  const std::string user_py_now = read_user_file(path_of(dir, kUserPy));
  const std::string_view user_dict = whole_lines(user_dict_now);
  const std::string_view user_py = whole_lines(user_py_now);

  image::ImageWriter out;
  image::StringPoolWriter early, late;
  wubi::WubiTable t86, t98;
  pinyin::PinyinData data;
  write_early_sections(dir, user_dict, out, early, t86, t98, data);
  write_late_sections(dir, user_dict, user_py, out, late, t86, t98, data);
  out.add_section(sec::kEarlyStrings, image::Group::early, std::move(early).take_bytes());
  out.add_section(sec::kLateStrings, image::Group::late, std::move(late).take_bytes());

  // A base file that changed while it was read makes the image worthless.
  for (uint32_t f = 0; f < std::size(kBaseDictionaries); ++f) {
    if (digest_file(path_of(dir, f)) != before[f]) return std::nullopt;
    out.set_digest(f, before[f]);
  }
  out.set_digest(kUserDict, digest_of(user_dict));
  out.set_digest(kUserPy, digest_of(user_py));
  return std::move(out).finish();
}

std::optional<image::Image> open_image(const std::string& dir) {
  return image::Image::open(image::ImageBytes::map_file(dir + "/" + std::string(kImageName)));
}

std::optional<UserTails> image_fits(const image::Image& img, image::Group group,
                                    const std::string& dir) {
  const auto matches = [&](uint32_t f) {
    const std::optional<image::FileDigest> recorded = img.digest(f);
    return recorded && *recorded == digest_file(path_of(dir, f));
  };
  UserTails tails;
  if (group == image::Group::early) {
    for (const File f : kEarlyFiles)
      if (!matches(f)) return std::nullopt;
  } else {
    for (uint32_t f = 0; f < std::size(kBaseDictionaries); ++f)
      if (!matches(f)) return std::nullopt;
    std::optional<std::string> py = tail_after(img, kUserPy, dir);
    if (!py) return std::nullopt;
    tails.user_py = std::move(*py);
  }
  std::optional<std::string> words = tail_after(img, kUserDict, dir);
  if (!words) return std::nullopt;
  tails.user_dict = std::move(*words);
  if (!img.verify(group)) return std::nullopt;
  return tails;
}

bool tails_worth_compiling(const UserTails& tails) noexcept {
  return tails.user_dict.size() + tails.user_py.size() > kTailWorthCompiling;
}

bool rebuild_image(const std::string& dir) {
  const std::optional<std::string> bytes = compile_image(dir);
  // Running engines map the image: it is replaced, never rewritten.
  return bytes && text::replace_file_privately(dir + "/" + std::string(kImageName), *bytes);
}

}  // namespace wubi_pinyin::engine
