/*
 * Turns the --keys text into Steps. Each printable ASCII byte becomes one key, {{ and }} stand for
 * the brace keys, and {Name} names a hotkey, a key from kNamedKeys or a raw 0x key symbol. Every
 * step keeps a label in the same notation. parse_key_notation stops at the first error, returning
 * no steps and only a message.
 */
#include "key_notation.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <utility>

#include "conventions/key_symbols.h"

namespace quvo_cli {

namespace {

struct NamedKey {
  std::string_view name;
  uint32_t keysym;
};

namespace keysym = quvo_front::keysym;

// Return and Enter both give kReturn; named_keysym scans this table in order.
constexpr std::array<NamedKey, 15> kNamedKeys = {{
    {"Return", keysym::kReturn},
    {"Enter", keysym::kReturn},
    {"Escape", keysym::kEscape},
    {"BackSpace", keysym::kBackSpace},
    {"Tab", keysym::kTab},
    {"Page_Up", keysym::kPageUp},
    {"Page_Down", keysym::kPageDown},
    {"Home", keysym::kHome},
    {"Left", keysym::kLeft},
    {"Up", keysym::kUp},
    {"Right", keysym::kRight},
    {"Down", keysym::kDown},
    {"End", keysym::kEnd},
    {"Delete", keysym::kDelete},
    {"space", keysym::kSpace},
}};

std::optional<uint32_t> hex_keysym(std::string_view text) {
  // Accepts "0x" or "0X" and then one to eight characters. For example "0xff0d" gives 0xff0d,
  // while a bare "0x" fails the size check.
  if (text.size() < 3 || text.size() > 10 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
    return std::nullopt;
  uint32_t value = 0;
  const char* first = text.data() + 2;
  const char* last = text.data() + text.size();
  const auto [end, ec] = std::from_chars(first, last, value, 16);
  // Any trailing text that is not a hex digit, as in "0x1g", or a value that does not fit, rejects
  // the whole name.
  if (ec != std::errc() || end != last) return std::nullopt;
  return value;
}

// The step {Name} stands for: a hotkey, a named key or a raw key symbol;
// nothing for an unknown name.
std::optional<Step> braced_step(std::string_view name) {
  std::string label = "{" + std::string(name) + "}";
  // The hotkey names are checked before the key table and the hex form.
  if (name == "Ctrl+period") return Step{StepKind::toggle_halfwidth, 0, std::move(label)};
  if (name == "Alt+semicolon") return Step{StepKind::toggle_mode, 0, std::move(label)};
  if (const auto sym = named_keysym(name)) return Step{StepKind::key, *sym, std::move(label)};
  if (const auto raw = hex_keysym(name)) return Step{StepKind::key, *raw, std::move(label)};
  return std::nullopt;
}

}  // namespace

std::optional<uint32_t> named_keysym(std::string_view name) {
  for (const NamedKey& key : kNamedKeys)
    if (key.name == name) return key.keysym;
  return std::nullopt;
}

std::string printable_label(char c) {
  // Writes a space and the braces in the notation parse_key_notation reads: space as {space}, and
  // braces doubled.
  if (c == ' ') return "{space}";
  if (c == '{') return "{{";
  if (c == '}') return "}}";
  return std::string(1, c);
}

KeyScript parse_key_notation(std::string_view keys) {
  KeyScript script;
  // Clears the steps, so a caller that checks only steps still sees nothing run on a bad script.
  const auto fail = [&](std::string message) {
    script.steps.clear();
    script.error = std::move(message);
    return script;
  };
  size_t i = 0;
  while (i < keys.size()) {
    const char c = keys[i];
    // The doubled brace is checked first so that "{{" is not read as the start of a name.
    if (c == '{' && i + 1 < keys.size() && keys[i + 1] == '{') {
      script.steps.push_back({StepKind::key, '{', "{{"});
      i += 2;
      continue;
    }
    if (c == '}') {
      if (i + 1 < keys.size() && keys[i + 1] == '}') {
        script.steps.push_back({StepKind::key, '}', "}}"});
        i += 2;
        continue;
      }
      return fail("a lone '}' at offset " + std::to_string(i) + " (write }} for the key)");
    }
    if (c == '{') {
      // A name ends at the first '}', so "{}" gives an empty name, which braced_step rejects as
      // unknown.
      const size_t close = keys.find('}', i + 1);
      if (close == std::string_view::npos)
        return fail("'{' at offset " + std::to_string(i) + " is never closed");
      const std::string_view name = keys.substr(i + 1, close - i - 1);
      std::optional<Step> step = braced_step(name);
      if (!step) return fail("unknown key name {" + std::string(name) + "}");
      script.steps.push_back(std::move(*step));
      i = close + 1;
      continue;
    }
    // The cast keeps bytes of 0x80 and above from turning negative. Such a byte, e.g. one that
    // starts a UTF-8 character, fails the printable check and is reported in hex.
    const auto byte = static_cast<unsigned char>(c);
    if (!keysym::is_printable_ascii(byte)) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02x", byte);
      return fail(std::string("byte ") + hex + " at offset " + std::to_string(i) +
                  " is not printable ASCII (use a {Name} for special keys)");
    }
    // For a printable ASCII character the key symbol is its byte value.
    script.steps.push_back({StepKind::key, byte, printable_label(c)});
    ++i;
  }
  return script;
}

}  // namespace quvo_cli
