#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "interface/wubi_pinyin.h"

namespace quvo_cli {

struct Candidate {
  std::string text;
  std::string comment;
};

// What the engine returned for one key.
struct KeyOutput {
  bool consumed = false;
  std::string commit;
  std::string preedit;
  std::vector<Candidate> candidates;
};

// One engine handle, used through the C interface exactly as the Fcitx5
// addon uses it: the same buffer sizes, the same calls.
class Session {
 public:
  explicit Session(const std::string& data_dir);
  ~Session();  // saves learned frequencies
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Page size, starting mode (0 Wubi, 1 Pinyin) and scheme (0 for 86, 1 for
  // 98), pushed in the addon's order.
  void configure(int page_size, int mode, int scheme);
  // Waits up to `limit_ms` for the Pinyin word data being built.
  void wait_for_word_data(int limit_ms);
  // Switches to a mode (0 Wubi, 1 Pinyin), emptying the composition.
  void set_mode(int mode);

  KeyOutput key(uint32_t keysym);
  bool toggle_halfwidth();         // true: half-width punctuation now
  bool toggle_mode();              // true: Pinyin now
  [[nodiscard]] int mode() const;  // 0 Wubi, 1 Pinyin
  [[nodiscard]] bool assoc_visible() const;
  [[nodiscard]] std::string hint() const;
  [[nodiscard]] std::string mode_label() const;

 private:
  WPEngine* engine_;
};

}  // namespace quvo_cli
