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
    "wubi86.dict",     "wubi98.dict",   "hanzi_pinyin.dict", "pinyin_word.dict",
    "emoji.dict",      "char_freq.dict", "bigram.dict",      "polyphonic.dict"};

// Compiles the base dictionaries of a directory into image bytes. Nothing
// when a file changed while it was being read (the image would not belong
// to any one state of the files).
[[nodiscard]] std::optional<std::string> compile_image(const std::string& data_dir);

// The image of a directory, its header checked; nothing when there is none
// or it is not a readable image of this version.
[[nodiscard]] std::optional<image::Image> open_image(const std::string& data_dir);

// True when the group's sections match their checksums and the digests it
// records match the directory's files now.
[[nodiscard]] bool image_current(const image::Image& image, image::Group group,
                                 const std::string& data_dir);

// Compiles the directory's image and writes it next to the files (through a
// temporary file and a rename). Returns whether a new image was written.
bool rebuild_image(const std::string& data_dir);

}  // namespace wubi_pinyin::engine
