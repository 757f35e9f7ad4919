// The command line of quvo-cli.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "conventions/data_dir.h"

namespace quvo_cli {

struct Options {
  std::string system_dir = std::string(quvo_front::kSystemDataDir);
  std::optional<std::string> data_dir;
  int mode = 0;    // 0 Wubi, 1 Pinyin, as wp_set_default_mode takes it
  int scheme = 0;  // 0 for 86, 1 for 98, as wp_set_wubi_scheme takes it
  int page_size = 10;
  int wait_ms = 10000;
  std::optional<std::string> keys;  // scripted mode when present
  bool help = false;
};

// The usage text, for --help and after an error.
extern const std::string_view kUsage;

// Reads the arguments into `opt` (which starts with the defaults); options
// also take the form --option=value. Returns an error message, empty on
// success.
[[nodiscard]] std::string parse_options(int argc, char** argv, Options& opt);

}  // namespace quvo_cli
