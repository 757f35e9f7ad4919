#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "image/image.h"

namespace wubi_pinyin::engine {

// The compiled image of a data directory's base dictionaries: every table
// the engine builds from them (Wubi tables, readings, emoji, the word
// lexicon with its derived words, weights and index, the scoring maps),
// already in the orders the lookups use. The text files stay the reference:
// an image is used only while the digests it records match the files.
inline constexpr std::string_view kImageName = "lexicon.bin";

// The base dictionaries an image is compiled from, by their number in the
// image's digest table.
inline constexpr std::string_view kBaseDictionaries[] = {
    "wubi86.dict", "wubi98.dict",    "hanzi_pinyin.dict", "pinyin_word.dict",
    "emoji.dict",  "char_freq.dict", "bigram.dict",       "polyphonic.dict"};

// The user's files that only ever grow by appended lines. An image also
// holds what they held when it was compiled (a prefix of whole lines), so a
// start files only the lines appended since (the tail) on top of it.
inline constexpr std::string_view kGrowingUserFiles[] = {"user.dict", "user_py.dict"};

// The lines the growing user files gained since an image was compiled.
struct UserTails {
  std::string user_dict;
  std::string user_py;
};

// Compiles the base dictionaries of a directory, with the whole lines the
// growing user files hold now, into image bytes. Nothing when a base file
// changed while it was being read (the image would not belong to any one
// state of the files).
[[nodiscard]] std::optional<std::string> compile_image(const std::string& data_dir);

// The image of a directory, its header checked; nothing when there is none
// or it is not a readable image of this version.
[[nodiscard]] std::optional<image::Image> open_image(const std::string& data_dir);

// When the group's sections match their checksums, the digests it records
// match the directory's base files and the growing user files still begin
// with what the image holds: those files' tails (for the early group, the
// tail of "user.dict" only). Nothing otherwise.
[[nodiscard]] std::optional<UserTails> image_fits(const image::Image& image, image::Group group,
                                                  const std::string& data_dir);

// True when the tails are long enough that compiling a new image pays off.
[[nodiscard]] bool tails_worth_compiling(const UserTails& tails) noexcept;

// Compiles the directory's image and writes it next to the files (through a
// temporary file and a rename). Returns whether a new image was written.
bool rebuild_image(const std::string& data_dir);

}  // namespace wubi_pinyin::engine
