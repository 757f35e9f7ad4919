// Scripted mode (--keys): types a key script and prints one block per key
// in a fixed text form (see README.md), then everything committed.
#pragma once

#include "key_notation.h"
#include "options.h"

namespace quvo_cli {

// Returns the exit status: 0, 1 when the output could not be written or no
// data directory could be made, 130 after a stop signal.
int run_script(const Options& opt, const KeyScript& script);

}  // namespace quvo_cli
