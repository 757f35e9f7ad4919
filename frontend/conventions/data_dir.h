// The data directory the engine works on, and how a front prepares it from
// the system directory that holds the installed dictionaries.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace quvo_front {

// Where the installed base dictionaries live.
inline constexpr std::string_view kSystemDataDir = "/usr/share/fcitx5/quvo";

// The per-user data directory below the home directory.
inline constexpr std::string_view kUserDataSuffix = "/.local/share/fcitx5/quvo";

// The base dictionaries, refreshed from the system directory at every start.
// The user's own files (user.dict, user.freq, user_py.dict, aihao_py.dict,
// aihao_wb.dict) are not among them and are never touched.
inline constexpr std::array<std::string_view, 8> kBaseDictionaries = {
    "wubi86.dict", "wubi98.dict",    "hanzi_pinyin.dict", "pinyin_word.dict",
    "emoji.dict",  "char_freq.dict", "bigram.dict",       "polyphonic.dict",
};

// The compiled lexicon image the engine maps instead of parsing the base
// dictionaries while it stands for them. The engine recompiles its own copy
// in the data directory whenever the text files move on, folding in the
// user's words, so that copy is the user's and differs from the installed
// one by design.
inline constexpr std::string_view kLexiconImage = "lexicon.bin";

// The user's data directory: $HOME followed by kUserDataSuffix, or the
// system directory itself when HOME is unset or empty.
[[nodiscard]] std::string user_data_dir(std::string_view system_dir);

// Prepares a data directory from the system directory. Nothing happens when
// the two are the same path. Otherwise the data directory is created with
// its parents, and, when the system directory exists:
// - each base dictionary of the system directory is copied over the data
//   directory's copy; one missing there leaves that copy as it was;
// - the system directory's lexicon image is copied when the data directory
//   has none, or has a regular file written before the installed image was
//   put in place (by an install or upgrade). Otherwise the image there is
//   the engine's own, compiled with the user's words, which it checks
//   against the text files at every start; copying the installed image
//   over it would only throw those words out of it. After an upgrade the
//   installed image fits the new base files at once, where the old one
//   would send the first start through the text files.
// Every copy goes through a temporary file and a rename (see copy_over), so
// a failed copy keeps the previous complete file. Failures are otherwise
// ignored.
void prepare_data_dir(const std::string& data_dir, const std::string& system_dir);

}  // namespace quvo_front
