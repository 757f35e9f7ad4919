// quvo-lexicon: compiles a dictionary directory's compiled lexicon image.
//
//   quvo-lexicon DIR [OUTPUT]
//
// Reads the eight base dictionaries of DIR (and the whole lines its
// user.dict and user_py.dict hold, if any) and writes the image the engine
// maps at start to OUTPUT, by default DIR/lexicon.bin, through a temporary
// file and a rename. The build runs it on data/dict so that the system
// directory ships an image next to the text files. Exit status: 0 written,
// 1 not compiled or not written, 2 wrong usage.
#include <cstdio>
#include <string>

#include "engine/lexicon_image.h"
#include "text/file_write.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: quvo-lexicon DIR [OUTPUT]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const std::string output =
      argc == 3 ? argv[2] : dir + "/" + std::string(wubi_pinyin::engine::kImageName);
  const auto bytes = wubi_pinyin::engine::compile_image(dir);
  if (!bytes) {
    std::fprintf(stderr, "quvo-lexicon: %s changed while it was read\n", dir.c_str());
    return 1;
  }
  if (!wubi_pinyin::text::replace_file_privately(output, *bytes)) {
    std::fprintf(stderr, "quvo-lexicon: cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}
