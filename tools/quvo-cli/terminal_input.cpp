#include "terminal_input.h"

#include <algorithm>
#include <span>
#include <vector>

#include "conventions/key_symbols.h"
#include "utf8.h"

namespace quvo_cli {

namespace {

namespace keysym = quvo_front::keysym;

TermEvent key(uint32_t sym) {
  return {TermAction::key, sym, {}};
}
TermEvent action(TermAction a) {
  return {a, 0, {}};
}

// Numeric parameters of a CSI sequence, "27;5;46" -> {27, 5, 46}; an empty
// parameter counts as 1, its default.
std::vector<unsigned> csi_params(std::string_view text) {
  std::vector<unsigned> params;
  unsigned value = 0;
  bool any = false;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      if (value < 100000) value = value * 10 + static_cast<unsigned>(c - '0');
      any = true;
    } else if (c == ';' || c == ':') {
      params.push_back(any ? value : 1);
      value = 0;
      any = false;
    } else {
      return {};  // private markers and the like: not a key we know
    }
  }
  params.push_back(any ? value : 1);
  return params;
}

struct SequenceKey {
  unsigned code;
  uint32_t sym;
};

// The keys sent as ESC [ final (or ESC O final in application mode).
constexpr SequenceKey kFinalByteKeys[] = {
    {'A', keysym::kUp},   {'B', keysym::kDown}, {'C', keysym::kRight},
    {'D', keysym::kLeft}, {'H', keysym::kHome}, {'F', keysym::kEnd},
};

// The keys sent as ESC [ number ~.
constexpr SequenceKey kTildeKeys[] = {
    {1, keysym::kHome},   {2, keysym::kInsert},   {3, keysym::kDelete}, {4, keysym::kEnd},
    {5, keysym::kPageUp}, {6, keysym::kPageDown}, {7, keysym::kHome},   {8, keysym::kEnd},
};

std::optional<uint32_t> find_key(std::span<const SequenceKey> keys, unsigned code) {
  for (const SequenceKey& k : keys)
    if (k.code == code) return k.sym;
  return std::nullopt;
}

// A key with modifiers as extended key reporting sends it: its code point
// and 1 + the modifier mask (Shift 1, Alt 2, Ctrl 4). Only the two hotkeys
// mean something; other keys with modifiers go to the application.
TermEvent reported_key(unsigned code, unsigned modifiers) {
  if (code == keysym::kHalfWidthHotkey && modifiers == 5)
    return action(TermAction::toggle_halfwidth);
  if (code == keysym::kModeHotkey && modifiers == 3) return action(TermAction::toggle_mode);
  return action(TermAction::ignore);
}

// A CSI sequence ESC [ params final.
TermEvent csi_event(std::string_view params_text, char final_byte) {
  const std::vector<unsigned> p = csi_params(params_text);
  if (p.empty()) return action(TermAction::ignore);
  // Extended reporting: code point ; modifiers.
  if (final_byte == 'u')
    return p.size() >= 2 ? reported_key(p[0], p[1]) : action(TermAction::ignore);
  // xterm's modifyOtherKeys form: 27 ; modifiers ; code point ~.
  if (final_byte == '~' && p[0] == 27 && p.size() >= 3) return reported_key(p[2], p[1]);
  // The second parameter, when there is one, holds the modifiers.
  const bool plain = p.size() < 2 || p[1] <= 1;
  const std::optional<uint32_t> sym =
      final_byte == '~' ? find_key(kTildeKeys, p[0])
                        : find_key(kFinalByteKeys, static_cast<unsigned char>(final_byte));
  return sym && plain ? key(*sym) : action(TermAction::ignore);
}

// A key of one byte below 0x80 other than ESC.
TermEvent decode_byte(unsigned char byte) {
  switch (byte) {
    case 0x03:  // Ctrl+C
    case 0x04:  // Ctrl+D
      return action(TermAction::quit);
    case 0x08:
    case 0x7f:
      return key(keysym::kBackSpace);
    case 0x09:
      return key(keysym::kTab);
    case 0x0a:
    case 0x0d:
      return key(keysym::kReturn);
    case 0x1c:
      return action(TermAction::toggle_halfwidth);  // Ctrl+backslash
    default:
      break;
  }
  if (keysym::is_printable_ascii(byte)) return key(byte);
  return action(TermAction::ignore);  // Ctrl with a letter
}

// Text the terminal composed itself: one UTF-8 character, passed on whole.
std::optional<TermEvent> decode_utf8(std::string_view bytes, size_t& used, bool complete) {
  used = 1;
  const size_t n = utf8::sequence_length(static_cast<unsigned char>(bytes[0]));
  if (n == 0) return action(TermAction::ignore);
  if (bytes.size() < n) {
    if (!complete) {
      used = 0;
      return std::nullopt;
    }
    used = bytes.size();
    return action(TermAction::ignore);
  }
  for (size_t i = 1; i < n; ++i) {
    if (!utf8::is_continuation(static_cast<unsigned char>(bytes[i])))
      return action(TermAction::ignore);
  }
  used = n;
  return TermEvent{TermAction::text, 0, std::string(bytes.substr(0, n))};
}

// ESC [ or ESC O, then parameters 0x30-0x3f, intermediates 0x20-0x2f and one
// final byte 0x40-0x7e.
std::optional<TermEvent> decode_sequence(std::string_view bytes, size_t& used, bool complete) {
  const char introducer = bytes[1];
  for (size_t i = 2; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b >= 0x40 && b <= 0x7e) {
      used = i + 1;
      if (introducer == 'O') {
        // SS3: the cursor keys of application mode.
        return i == 2 ? csi_event("", static_cast<char>(b)) : action(TermAction::ignore);
      }
      return csi_event(bytes.substr(2, i - 2), static_cast<char>(b));
    }
    if (b < 0x20 || b > 0x3f) {
      // Not a sequence after all: ESC was Escape on its own.
      used = 1;
      return key(keysym::kEscape);
    }
  }
  if (!complete) {
    used = 0;
    return std::nullopt;
  }
  // An unfinished sequence at the end of the input: drop it whole.
  used = bytes.size();
  return action(TermAction::ignore);
}

// ESC: a key of its own, Alt with a key, or the start of a sequence.
std::optional<TermEvent> decode_escape(std::string_view bytes, size_t& used, bool complete) {
  used = 1;
  if (bytes.size() == 1) {
    if (!complete) {
      used = 0;
      return std::nullopt;
    }
    return key(keysym::kEscape);
  }
  const char second = bytes[1];
  if (second == ';') {
    used = 2;
    return action(TermAction::toggle_mode);
  }
  if (second == '[' || second == 'O') return decode_sequence(bytes, used, complete);
  if (second == 0x1b) return key(keysym::kEscape);  // ESC ESC: the first is Escape
  // Alt with some other key: Fcitx5 hands keys with modifiers to the
  // application.
  used = 2;
  if (static_cast<unsigned char>(second) >= 0x80) {
    used = 1 + std::max<size_t>(1, utf8::sequence_length(static_cast<unsigned char>(second)));
    if (used > bytes.size()) used = bytes.size();
  }
  return action(TermAction::ignore);
}

}  // namespace

std::optional<TermEvent> decode_terminal_key(std::string_view bytes, size_t& used, bool complete) {
  used = 0;
  if (bytes.empty()) return std::nullopt;
  const auto first = static_cast<unsigned char>(bytes[0]);
  if (first == 0x1b) return decode_escape(bytes, used, complete);
  if (first >= 0x80) return decode_utf8(bytes, used, complete);
  used = 1;
  return decode_byte(first);
}

}  // namespace quvo_cli
