#include "engine/lexicon_image.h"

#include <cerrno>
#include <vector>

#include <unistd.h>

#include "emoji/emoji_map.h"
#include "engine/scoring_data.h"
#include "engine/word_index.h"
#include "image/checksum.h"
#include "pinyin/pinyin_data.h"
#include "text/file_open.h"
#include "text/file_write.h"
#include "wubi/wubi_table.h"

namespace wubi_pinyin::engine {

namespace {

namespace sec = image::section;

// Numbers of the files, as in kBaseDictionaries.
enum File : uint32_t { kWubi86, kWubi98, kReadings, kWords, kEmoji, kCharFreq, kBigram, kPolyphonic };

constexpr File kEarlyFiles[] = {kWubi86, kWubi98, kReadings, kPolyphonic, kEmoji};

std::string path_of(const std::string& dir, uint32_t file) {
  return dir + "/" + std::string(kBaseDictionaries[file]);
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

std::optional<std::string> compile_image(const std::string& dir) {
  std::vector<image::FileDigest> before;
  for (uint32_t f = 0; f < std::size(kBaseDictionaries); ++f)
    before.push_back(digest_file(path_of(dir, f)));

  image::ImageWriter out;
  image::StringPoolWriter early, late;

  wubi::WubiTable t86, t98;
  t86.load(path_of(dir, kWubi86));
  t98.load(path_of(dir, kWubi98));
  {
    std::string entries, full_codes;
    t86.write_image(early, entries, full_codes);
    out.add_section(sec::kWubi86Entries, image::Group::early, entries);
    out.add_section(sec::kWubi86FullCodes, image::Group::early, full_codes);
    entries.clear();
    full_codes.clear();
    t98.write_image(early, entries, full_codes);
    out.add_section(sec::kWubi98Entries, image::Group::early, entries);
    out.add_section(sec::kWubi98FullCodes, image::Group::early, full_codes);
  }

  pinyin::PinyinData data;
  data.load(path_of(dir, kReadings));
  data.load_polyphonic(path_of(dir, kPolyphonic));
  data.write_readings(out, early);
  {
    emoji::EmojiMap emoji;
    emoji.load(path_of(dir, kEmoji));
    emoji.write_image(out, early);
  }

  // The word lexicon as the background build makes it from the base files:
  // the word list, then the words of both Wubi tables in one merged table.
  data.load_words(path_of(dir, kWords));
  {
    wubi::WubiTable merged;
    merged.load(path_of(dir, kWubi86));
    merged.load(path_of(dir, kWubi98));
    derive_pinyin(data, {&merged});
  }
  data.write_words(out, late, [&](std::string_view word, std::string_view code) {
    return weigh(t86, t98, data, word, code);
  });
  CharFreqs(load_char_freq(path_of(dir, kCharFreq))).write_image(out);
  Bigrams(load_bigram(path_of(dir, kBigram))).write_image(out);

  out.add_section(sec::kEarlyStrings, image::Group::early, early.bytes());
  out.add_section(sec::kLateStrings, image::Group::late, late.bytes());
  for (uint32_t f = 0; f < std::size(kBaseDictionaries); ++f) {
    if (digest_file(path_of(dir, f)) != before[f]) return std::nullopt;
    out.set_digest(f, before[f]);
  }
  return out.finish();
}

std::optional<image::Image> open_image(const std::string& dir) {
  return image::Image::open(image::ImageBytes::map_file(dir + "/" + std::string(kImageName)));
}

bool image_current(const image::Image& img, image::Group group, const std::string& dir) {
  const auto matches = [&](uint32_t f) {
    const std::optional<image::FileDigest> recorded = img.digest(f);
    return recorded && *recorded == digest_file(path_of(dir, f));
  };
  if (group == image::Group::early) {
    for (const File f : kEarlyFiles)
      if (!matches(f)) return false;
  } else {
    for (uint32_t f = 0; f < std::size(kBaseDictionaries); ++f)
      if (!matches(f)) return false;
  }
  return img.verify(group);
}

bool rebuild_image(const std::string& dir) {
  const std::optional<std::string> bytes = compile_image(dir);
  return bytes && text::replace_file(dir + "/" + std::string(kImageName), *bytes);
}

}  // namespace wubi_pinyin::engine
