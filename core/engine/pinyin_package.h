#pragma once

#include <future>
#include <optional>
#include <string>

#include "engine/scoring_data.h"
#include "engine/word_index.h"
#include "engine/word_weights.h"
#include "image/image.h"
#include "pinyin/pinyin_data.h"

namespace wubi_pinyin::engine {

// Everything the background build produces, moved whole into the engine.
struct PinyinPackage {
  WordIndex word_index;
  pinyin::PinyinData pinyin;
  CharFreqs char_freq;
  Bigrams bigram;
  // The stored weights of the lexicon's entries, with the changes the
  // user's files make to an image's weights.
  WordWeights weights;
};

// Receiving end of the one-shot channel from the build thread. Ready when
// the package was sent, or when the thread ended without sending.
using PinyinReceiver = std::future<PinyinPackage>;

// The word data step: the full pinyin lexicon, its word index and the
// scoring maps of a data directory. From the directory's image when it fits
// the files (what the user's files gained since, and the favourites, filed
// on top of it), else from the text files alone (a merged Wubi table of
// both schemes and the user words supplies the derived words).
// `compile_next` tells whether a new image should be compiled.
[[nodiscard]] PinyinPackage build_pinyin_package(const std::string& data_dir,
                                                 const std::optional<image::Image>& image,
                                                 bool* compile_next = nullptr);

// Starts one detached thread that builds the package and sends it; when the
// directory's image was missing or did not fit (`image_served_early` false
// when construction could not use it), the thread then compiles a new one
// and writes it, after the package is on its way. The thread owns a copy of
// the directory string, the image (read-only bytes) and the sending end
// only. Returns nothing when no thread could be started.
[[nodiscard]] std::optional<PinyinReceiver> spawn_pinyin_build(const std::string& data_dir,
                                                               std::optional<image::Image> image,
                                                               bool image_served_early);

}  // namespace wubi_pinyin::engine
