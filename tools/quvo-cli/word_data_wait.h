// Scripted runs wait, before their first key, until the Pinyin word data
// the engine builds in the background are in use, so that a script gives
// the same result from run to run. See README.md for how it is detected.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "session.h"

namespace quvo_cli {

// Waits until the word data are seen in use, or `limit` has passed, or
// `stop` says so; returns true when they were seen. Leaves the session in
// the mode it had, with an empty composition.
bool wait_for_word_data(Session& session, const std::string& data_dir,
                        std::chrono::milliseconds limit, const std::function<bool()>& stop);

}  // namespace quvo_cli
