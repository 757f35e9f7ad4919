// The data directory a run works on, prepared as the addon prepares the
// user's.
#pragma once

#include <optional>
#include <string>

#include "conventions/scratch_dir.h"
#include "options.h"

namespace quvo_cli {

// A note on standard error when there are no installed dictionaries to
// refresh from; the engine then starts on what the data directory holds.
void warn_if_no_system_dir(const std::string& system_dir);

// The data directory of a scripted run: the one given, or a fresh scratch
// directory (kept in `scratch`, removed with it). Prepared from the system
// directory. Empty when no scratch directory could be made.
[[nodiscard]] std::string script_data_dir(const Options& opt,
                                          std::optional<quvo_front::ScratchDir>& scratch);

// The data directory of an interactive run: the one given, or the user's.
// Prepared from the system directory.
[[nodiscard]] std::string interactive_data_dir(const Options& opt);

}  // namespace quvo_cli
