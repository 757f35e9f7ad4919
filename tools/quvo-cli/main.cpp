// quvo-cli: the Quvo engine in a terminal, over the C interface only.
//
// Interactive mode puts the terminal in raw mode and sends every key to the
// engine as Fcitx5 would, redrawing the text, preedit, mode, hint and the
// candidate page after each key. Scripted mode (--keys) types a key script
// and prints every step in a fixed text form; see README.md.
#include <cstdio>
#include <string>

#include "interactive_run.h"
#include "key_notation.h"
#include "options.h"
#include "scripted_run.h"
#include "stop_signal.h"

int main(int argc, char** argv) {
  using namespace quvo_cli;
  Options opt;
  if (const std::string error = parse_options(argc, argv, opt); !error.empty()) {
    std::fprintf(stderr, "quvo-cli: %s\n\n%.*s", error.c_str(), static_cast<int>(kUsage.size()),
                 kUsage.data());
    return 2;
  }
  if (opt.help) {
    std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
    return 0;
  }
  install_stop_handlers();
  if (opt.keys) {
    const KeyScript script = parse_key_notation(*opt.keys);
    if (!script.error.empty()) {
      std::fprintf(stderr, "quvo-cli: --keys: %s\n", script.error.c_str());
      return 2;
    }
    return run_script(opt, script);
  }
  return run_interactive(opt);
}
