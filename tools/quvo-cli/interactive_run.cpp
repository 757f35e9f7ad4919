#include "interactive_run.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conventions/key_symbols.h"
#include "conventions/panel_text.h"
#include "data_setup.h"
#include "raw_terminal.h"
#include "session.h"
#include "stop_signal.h"
#include "terminal_input.h"
#include "utf8.h"

namespace quvo_cli {

namespace {

namespace keysym = quvo_front::keysym;

// How long the rest of a sequence may take after a byte that may start one.
constexpr int kSequenceWaitMs = 50;

void write_all(std::string_view s) {
  while (!s.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, s.data(), s.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    s.remove_prefix(static_cast<size_t>(n));
  }
}

// Removes the last UTF-8 character of a text.
void erase_last_char(std::string& text) {
  while (!text.empty()) {
    const auto c = static_cast<unsigned char>(text.back());
    text.pop_back();
    if (!utf8::is_continuation(c)) break;
  }
}

// What the screen shows: the panel as the addon would draw it, below the
// text the application has received.
struct Screen {
  std::string text;
  std::string preedit;
  std::string aux_down;  // the hint, or a hotkey's notice
  std::vector<Candidate> candidates;
  void clear_panel() {
    preedit.clear();
    aux_down.clear();
    candidates.clear();
  }
};

void redraw(const Screen& s, const Session& session, const std::string& data_dir) {
  std::string out = "\x1b[H\x1b[2J";
  out += "quvo-cli  Ctrl+D/Ctrl+C: quit   Alt+; : 五笔/拼音   Ctrl+\\ : 半角/全角标点\n";
  out += "data: " + data_dir + "\n\n";
  out += "text: " + s.text + "\n";
  out += "\n";
  out += session.mode_label();
  if (!s.aux_down.empty()) out += " " + s.aux_down;
  out += "\n";
  out += "preedit: " + s.preedit + "\n";
  for (size_t i = 0; i < s.candidates.size(); ++i) {
    out += quvo_front::numbered_candidate(i, s.candidates[i].text);
    if (!s.candidates[i].comment.empty()) out += " " + s.candidates[i].comment;
    out += "\n";
  }
  write_all(out);
}

// The text an application would get for a key the engine passed on.
void pass_to_application(Screen& s, uint32_t sym) {
  if (keysym::is_printable_ascii(sym))
    s.text.push_back(static_cast<char>(sym));
  else if (sym == keysym::kReturn)
    s.text.push_back('\n');
  else if (sym == keysym::kBackSpace)
    erase_last_char(s.text);
}

void handle_key(Screen& s, Session& session, uint32_t sym) {
  const bool assoc_before = session.assoc_visible();
  const KeyOutput o = session.key(sym);
  if (!o.consumed) {
    if (assoc_before) s.clear_panel();
    pass_to_application(s, sym);
    return;
  }
  // The addon's rendering: a commit without candidates clears the panel.
  s.text += o.commit;
  if (!o.commit.empty() && o.candidates.empty()) {
    s.clear_panel();
    return;
  }
  s.preedit = o.preedit;
  s.aux_down = session.hint();
  s.candidates = o.candidates;
}

// Applies one key read from the terminal; false when it asks to quit.
bool handle_event(const TermEvent& ev, Screen& screen, Session& session) {
  switch (ev.action) {
    case TermAction::quit:
      return false;
    case TermAction::toggle_halfwidth:
      screen.clear_panel();
      screen.aux_down = quvo_front::width_label(session.toggle_halfwidth());
      break;
    case TermAction::toggle_mode:
      screen.clear_panel();
      screen.aux_down = quvo_front::mode_label(session.toggle_mode());
      break;
    case TermAction::key:
      handle_key(screen, session, ev.keysym);
      break;
    case TermAction::text:
      screen.text += ev.text;
      break;
    case TermAction::ignore:
      break;
  }
  return true;
}

enum class Read { bytes, timed_out, interrupted, closed };

// Waits for bytes and adds them to `pending`. With bytes pending (the start
// of a possible sequence) it waits briefly only, and says when none came.
Read read_terminal(std::string& pending) {
  pollfd pfd{STDIN_FILENO, POLLIN, 0};
  const int ready = ::poll(&pfd, 1, pending.empty() ? -1 : kSequenceWaitMs);
  if (ready < 0) return errno == EINTR ? Read::interrupted : Read::closed;
  if (ready == 0) return Read::timed_out;
  char buf[256];
  const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
  if (n < 0 && errno == EINTR) return Read::interrupted;
  if (n <= 0) return Read::closed;  // the terminal went away
  pending.append(buf, static_cast<size_t>(n));
  return Read::bytes;
}

// Applies every whole key in `pending`; `complete` when no more bytes are
// coming for an unfinished one. Returns whether anything happened; sets
// `quit` on the quit key.
bool handle_pending(std::string& pending, bool complete, Screen& screen, Session& session,
                    bool& quit) {
  bool changed = false;
  while (!pending.empty() && !quit) {
    size_t used = 0;
    const std::optional<TermEvent> ev = decode_terminal_key(pending, used, complete);
    if (!ev) break;
    pending.erase(0, used);
    changed = true;
    quit = !handle_event(*ev, screen, session);
  }
  return changed;
}

// Reads and applies keys until the quit key, a stop signal or the end of
// the terminal.
void interact(Session& session, const std::string& data_dir, Screen& screen) {
  redraw(screen, session, data_dir);
  std::string pending;
  bool quit = false;
  while (!quit && !stop_requested()) {
    const Read read = read_terminal(pending);
    if (read == Read::interrupted) continue;
    if (read == Read::closed) break;
    if (handle_pending(pending, read == Read::timed_out, screen, session, quit) && !quit)
      redraw(screen, session, data_dir);
  }
}

}  // namespace

int run_interactive(const Options& opt) {
  if (!::isatty(STDIN_FILENO)) {
    std::fprintf(stderr, "quvo-cli: interactive mode needs a terminal; use --keys for scripts\n");
    return 2;
  }
  const std::string data_dir = interactive_data_dir(opt);
  Session session(data_dir);
  session.configure(opt.page_size, opt.mode, opt.scheme);
  Screen screen;
  {
    RawTerminal terminal;
    if (!terminal.active()) {
      std::fprintf(stderr, "quvo-cli: cannot put the terminal in raw mode\n");
      return 1;
    }
    interact(session, data_dir, screen);
  }
  write_all("\ntext: " + screen.text + "\n");
  return 0;  // the session saves the frequencies as it goes
}

}  // namespace quvo_cli
