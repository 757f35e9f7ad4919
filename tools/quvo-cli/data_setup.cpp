/*
 * Picks and prepares the data directory for the CLI's scripted and interactive runs. Both warn
 * when the system dictionary directory is missing, then call prepare_data_dir on the chosen path
 * before returning it.
 */
#include "data_setup.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "conventions/data_dir.h"

namespace quvo_cli {

void warn_if_no_system_dir(const std::string& system_dir) {
  std::error_code ec;
  // The error_code overload makes a failed lookup count as "not a directory" instead of throwing.
  if (std::filesystem::is_directory(system_dir, ec)) return;
  std::fprintf(stderr,
               "quvo-cli: no dictionary directory %s (install Quvo, or give --system-dir)\n",
               system_dir.c_str());
}

std::string script_data_dir(const Options& opt, std::optional<quvo_front::ScratchDir>& scratch) {
  std::string data_dir;
  if (opt.data_dir) {
    data_dir = *opt.data_dir;
  } else {
    scratch.emplace("quvo-cli-");
    // An empty path means no scratch directory was made, so the function returns before preparing
    // anything.
    if (scratch->path().empty()) return {};
    data_dir = scratch->path();
  }
  warn_if_no_system_dir(opt.system_dir);
  quvo_front::prepare_data_dir(data_dir, opt.system_dir);
  return data_dir;
}

std::string interactive_data_dir(const Options& opt) {
  const std::string data_dir =
      opt.data_dir ? *opt.data_dir : quvo_front::user_data_dir(opt.system_dir);
  warn_if_no_system_dir(opt.system_dir);
  quvo_front::prepare_data_dir(data_dir, opt.system_dir);
  return data_dir;
}

}  // namespace quvo_cli
