/*
 * Wraps the one engine handle made from the data directory and destroys it with the object. Each
 * method forwards to a wp_ call or a quvo_front helper and turns C results into C++ values. key
 * copies the engine's commit, preedit and candidate texts into owned strings.
 */
#include "session.h"

#include "conventions/engine_calls.h"
#include "conventions/panel_text.h"

namespace quvo_cli {

Session::Session(const std::string& data_dir) : engine_(wp_create_engine(data_dir.c_str())) {}

Session::~Session() {
  wp_destroy_engine(engine_);
}

void Session::configure(int page_size, int mode, int scheme) {
  wp_set_page_size(engine_, page_size);
  wp_set_default_mode(engine_, mode);
  wp_set_wubi_scheme(engine_, scheme);
}

void Session::wait_for_word_data(int limit_ms) {
  quvo_front::wait_for_word_data(engine_, limit_ms);
}

void Session::set_mode(int mode) {
  wp_set_default_mode(engine_, mode);
}

KeyOutput Session::key(uint32_t keysym) {
  quvo_front::EngineOutput out;
  KeyOutput o;
  // A send_key result of 1 counts as not consumed, and any other value counts as consumed.
  o.consumed = quvo_front::send_key(engine_, keysym, out) != 1;
  o.commit = out.commit.data();
  o.preedit = out.preedit.data();
  // out.count is how many entries the engine filled; the size bound keeps a larger count from
  // reading past the candidate buffer.
  for (size_t i = 0; i < out.count && i < out.candidates.size(); ++i) {
    o.candidates.push_back({std::string(quvo_front::candidate_text(out.candidates[i])),
                            std::string(quvo_front::candidate_comment(out.candidates[i]))});
  }
  return o;
}

bool Session::toggle_halfwidth() {
  return wp_toggle_halfwidth(engine_) == 1;
}
bool Session::toggle_mode() {
  return wp_toggle_mode(engine_) == 1;
}
int Session::mode() const {
  return wp_get_mode(engine_);
}
bool Session::assoc_visible() const {
  return wp_assoc_visible(engine_) == 1;
}

std::string Session::hint() const {
  return quvo_front::engine_hint(engine_);
}

std::string Session::mode_label() const {
  // The engine reports mode 1 as Pinyin; any other value gets the Wubi label.
  return quvo_front::mode_label(mode() == 1);
}

}  // namespace quvo_cli
