// Interactive mode: the terminal in raw mode, every key sent to the engine
// as Fcitx5 would send it, and the screen redrawn after each key with the
// text so far, the mode, the hint, the preedit and the candidate page.
#pragma once

#include "options.h"

namespace quvo_cli {

// Returns the exit status: 0, 1 when the terminal cannot be put in raw
// mode, 2 when standard input is not a terminal.
int run_interactive(const Options& opt);

}  // namespace quvo_cli
