#include "scripted_run.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "conventions/panel_text.h"
#include "data_setup.h"
#include "session.h"
#include "stop_signal.h"

namespace quvo_cli {

namespace {

void print_field(std::string& out, std::string_view label, std::string_view value) {
  out.append(label);
  out.append(": ");
  out.append(value);
  out.push_back('\n');
}

void print_step(std::string& out, const std::string& key_label, std::string_view result,
                const KeyOutput& o, const std::string& mode, const std::string& hint) {
  print_field(out, "key", key_label);
  print_field(out, "result", result);
  print_field(out, "commit", o.commit);
  print_field(out, "preedit", o.preedit);
  print_field(out, "mode", mode);
  print_field(out, "hint", hint);
  print_field(out, "candidates", std::to_string(o.candidates.size()));
  for (size_t i = 0; i < o.candidates.size(); ++i) {
    out.append("  ");
    out.append(quvo_front::numbered_candidate(i, o.candidates[i].text));
    if (!o.candidates[i].comment.empty()) {
      out.push_back(' ');
      out.append(o.candidates[i].comment);
    }
    out.push_back('\n');
  }
}

// Runs one step and returns its block; adds what the engine committed to
// `committed`.
std::string run_step(Session& session, const Step& step, std::string& committed) {
  std::string out;
  switch (step.kind) {
    case StepKind::toggle_halfwidth: {
      const bool half = session.toggle_halfwidth();
      print_step(out, step.label, "hotkey", {}, session.mode_label(),
                 quvo_front::width_label(half));
      break;
    }
    case StepKind::toggle_mode: {
      const bool pinyin = session.toggle_mode();
      print_step(out, step.label, "hotkey", {}, session.mode_label(),
                 quvo_front::mode_label(pinyin));
      break;
    }
    case StepKind::key: {
      const KeyOutput o = session.key(step.keysym);
      committed += o.commit;
      print_step(out, step.label, o.consumed ? "consumed" : "not consumed", o, session.mode_label(),
                 session.hint());
      break;
    }
  }
  return out;
}

// Types the script on a new engine; returns everything committed.
std::string type_script(const Options& opt, const KeyScript& script, const std::string& data_dir) {
  std::string committed;
  Session session(data_dir);
  // Scripts give the same result from run to run only on the whole lexicon.
  session.wait_for_word_data(opt.wait_ms);
  session.configure(opt.page_size, opt.mode, opt.scheme);
  for (const Step& step : script.steps) {
    if (stop_requested()) break;
    const std::string out = run_step(session, step, committed);
    // A reader that went away ends the run, through the normal path.
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size()) break;
  }
  return committed;
}  // the engine saves its frequencies here, before a scratch directory goes

}  // namespace

int run_script(const Options& opt, const KeyScript& script) {
  // A closed output must not kill the program before the scratch directory
  // is removed: writes fail instead.
  std::signal(SIGPIPE, SIG_IGN);
  std::optional<quvo_front::ScratchDir> scratch;
  const std::string data_dir = script_data_dir(opt, scratch);
  if (data_dir.empty()) {
    std::fprintf(stderr, "quvo-cli: cannot create a temporary data directory\n");
    return 1;
  }
  const std::string committed = type_script(opt, script, data_dir);
  std::printf("committed: %s\n", committed.c_str());
  // Output that could not be written is a failed run.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) return 1;
  return stop_requested() ? 130 : 0;
}

}  // namespace quvo_cli
