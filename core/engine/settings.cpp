// The settings a front changes: page size, mode, Wubi scheme, punctuation
// width.
#include "engine/core.h"

namespace wubi_pinyin::engine {

int Core::set_page_size(int size) {
  // Compared as unsigned: negative sizes are huge and give 10.
  const auto v = static_cast<uint32_t>(size);
  page_size = v < 4 ? 3 : (v > 10 ? 10 : v);
  page = 0;
  return static_cast<int>(page_size);
}

int Core::set_mode(Mode m) {
  mode = m;
  clear_composition();
  return mode == Mode::pinyin ? 1 : 0;
}

int Core::set_scheme98(bool on) {
  scheme98 = on;
  clear_composition();
  return scheme98 ? 1 : 0;
}

int Core::toggle_mode() {
  return set_mode(mode == Mode::pinyin ? Mode::wubi : Mode::pinyin);
}

int Core::toggle_halfwidth() {
  halfwidth_punct = !halfwidth_punct;
  return halfwidth_punct ? 1 : 0;
}

}  // namespace wubi_pinyin::engine
