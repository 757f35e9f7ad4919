/*
 * Parses quvo-cli's command line into an Options value and holds the usage text. parse_options
 * walks argv from the second entry, splits a "--name=value" argument at its first '=', and
 * otherwise takes the next argument as the value. takes_value decides which names need a value,
 * and apply_value checks that value and stores it. The first problem ends the parse and comes back
 * as a message, so later arguments are never read, and options not given keep their defaults.
 */
#include "options.h"

#include <charconv>

namespace quvo_cli {

const std::string_view kUsage =
    "usage: quvo-cli [options]                 type in the terminal (Ctrl+D quits)\n"
    "       quvo-cli [options] --keys KEYS     type a key script and print each step\n"
    "\n"
    "options:\n"
    "  --system-dir DIR   installed base dictionaries (default /usr/share/fcitx5/quvo)\n"
    "  --data-dir DIR     data directory; the base dictionaries are refreshed into it\n"
    "                     from the system directory, the user's own files are kept\n"
    "                     (default: the user's directory when interactive,\n"
    "                     a temporary directory removed at exit with --keys)\n"
    "  --mode wubi|pinyin starting mode (default wubi)\n"
    "  --scheme 86|98     Wubi scheme (default 86)\n"
    "  --page-size N      candidates per page, 3 to 10 (default 10)\n"
    "  --wait-ms N        with --keys: longest wait for the pinyin word data before\n"
    "                     the first key (default 10000; 0 does not wait)\n"
    "  --help             this text\n"
    "\n"
    "KEYS: printable ASCII characters are keys; {Return} {Escape} {BackSpace} {Tab}\n"
    "{Page_Up} {Page_Down} {space} {Left} {Right} {Up} {Down} {Home} {End} {Delete},\n"
    "{Ctrl+period} (punctuation width), {Alt+semicolon} (mode), {0xNNNN} a key\n"
    "symbol; {{ and }} are literal braces.\n"
    "\n"
    "Interactive keys: Ctrl+\\ stands for Ctrl+period (terminals cannot send it),\n"
    "Alt+; (or Esc then ; at once) switches 五笔/拼音, Ctrl+D or Ctrl+C quits.\n";

namespace {

// Accepts only a whole-string decimal int: "12" gives 12 and "-3" gives -3, while "12x", "" or a
// number outside int's range give nullopt, because from_chars must succeed and consume every byte.
std::optional<int> parse_int(std::string_view s) {
  int value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// apply_value's last branch stores into keys without checking the name, so a name added here also
// needs its own branch there.
bool takes_value(std::string_view option) {
  return option == "--system-dir" || option == "--data-dir" || option == "--mode" ||
         option == "--scheme" || option == "--page-size" || option == "--wait-ms" ||
         option == "--keys";
}

// Stores the value of one option that takes one; an error message, empty
// when the value is good.
std::string apply_value(std::string_view option, std::string_view value, Options& opt) {
  if (option == "--system-dir") {
    opt.system_dir = std::string(value);
  } else if (option == "--data-dir") {
    if (value.empty()) return "--data-dir needs a directory";
    opt.data_dir = std::string(value);
  } else if (option == "--mode") {
    if (value != "wubi" && value != "pinyin") return "--mode takes wubi or pinyin";
    opt.mode = value == "pinyin" ? 1 : 0;
  } else if (option == "--scheme") {
    if (value != "86" && value != "98") return "--scheme takes 86 or 98";
    opt.scheme = value == "98" ? 1 : 0;
  } else if (option == "--page-size") {
    const auto n = parse_int(value);
    if (!n) return "--page-size takes a number";
    opt.page_size = *n;
  } else if (option == "--wait-ms") {
    const auto n = parse_int(value);
    // Zero is allowed and, per the usage text, means no wait.
    if (!n || *n < 0) return "--wait-ms takes a number of milliseconds";
    opt.wait_ms = *n;
  } else {
    // Reached only for --keys, since parse_options calls this only with names takes_value accepts.
    opt.keys = std::string(value);
  }
  return {};
}

}  // namespace

std::string parse_options(int argc, char** argv, Options& opt) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::optional<std::string_view> inline_value;
    if (arg.starts_with("--")) {
      // "--page-size=5" becomes "--page-size" with the value "5". "--data-dir=" gives an empty
      // value, which --data-dir rejects. Only "--" arguments are split, so "-h=x" stays whole and
      // is unknown.
      if (const size_t eq = arg.find('='); eq != std::string_view::npos) {
        inline_value = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
      }
    }
    // Help only sets a flag, and parsing goes on, so a later bad argument still returns an error.
    if (arg == "--help" || arg == "-h") {
      opt.help = true;
    } else if (takes_value(arg)) {
      // A following argument is taken as the value even if it starts with "--": "--data-dir
      // --help" stores "--help" as the directory.
      if (!inline_value && i + 1 < argc) inline_value = argv[++i];
      if (!inline_value) return std::string(arg) + " needs a value";
      if (std::string error = apply_value(arg, *inline_value, opt); !error.empty()) return error;
    } else {
      // inline_value is set only for "--x=..." forms, so "--foo=1" reports "unknown option --foo",
      // while "--foo" or "bar" report "unknown argument".
      return (inline_value ? "unknown option " : "unknown argument ") + std::string(arg);
    }
  }
  return {};
}

}  // namespace quvo_cli
