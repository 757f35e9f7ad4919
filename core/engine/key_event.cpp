/*
 * Turns one keysym into a KeyResult. key_event clears the hint and lets a digit pick from a
 * showing association list. Otherwise it sends special keys through a switch, then routes digits,
 * letters and punctuation to their handlers. The handlers change input, page and assoc, and return
 * either a commit or the refreshed preedit with the panel's candidates. A commit made through
 * select or commit_word also carries the association list as its candidates.
 */
#include "engine/core.h"
#include "engine/punctuation.h"
#include "text/ascii.h"
#include "text/utf8.h"

namespace wubi_pinyin::engine {

namespace {

// These are X11 keysym values: printable ASCII keys use their character codes, and the editing
// keys sit in the 0xff00 range.
constexpr uint32_t kSpace = 0x20;
constexpr uint32_t kMinus = 0x2d;
constexpr uint32_t kSemicolon = 0x3b;
constexpr uint32_t kEqual = 0x3d;
constexpr uint32_t kGrave = 0x60;
constexpr uint32_t kBackSpace = 0xff08;
constexpr uint32_t kReturn = 0xff0d;
constexpr uint32_t kEscape = 0xff1b;
constexpr uint32_t kPageUp = 0xff55;
constexpr uint32_t kPageDown = 0xff56;

// not_consumed tells the caller to pass the key on to the application.
KeyResult unconsumed(std::string preedit = {}) {
  KeyResult r;
  r.preedit = std::move(preedit);
  r.not_consumed = true;
  return r;
}

KeyResult committed(std::string text, CandidateList candidates = {}) {
  KeyResult r;
  r.commit = std::move(text);
  r.candidates = std::move(candidates);
  return r;
}

}  // namespace

KeyResult Core::key_event(uint32_t keysym, std::chrono::milliseconds words_wait) {
  if (words_wait.count() > 0) (void)wait_pinyin_ready_for(words_wait);
  return key_event(keysym);
}

KeyResult Core::key_event(uint32_t keysym) {
  hint.clear();
  // Only printable ASCII counts as a character; any other keysym gives '\0' and never reaches the
  // digit, letter or punctuation rules.
  const bool has_char = keysym >= 0x20 && keysym <= 0x7e;
  const char ch = has_char ? static_cast<char>(keysym) : '\0';

  // A digit on a showing association list picks an entry; any other key
  // dismisses the list and goes on.
  if (!assoc.empty() && input.empty()) {
    if (has_char && text::is_ascii_digit(ch)) {
      if (auto picked = pick_association(ch)) return std::move(*picked);
    }
    // A digit past the end of the list also ends here. For example, '5' with three entries clears
    // the list, and the digit is then handled as typed input.
    assoc.clear();
  }

  switch (keysym) {
    case kSpace:
      return handle_space();
    case kMinus:
      // Minus pages back only when input has candidates; otherwise it breaks out and is treated as
      // '-' punctuation.
      if (input.empty() || candidates().empty()) break;  // punctuation
      return handle_page_key(kPageUp);
    case kSemicolon:
    case kGrave:
      // These two keys ignore the half-width setting and drop typed input without committing it.
      clear_composition();
      return committed(keysym == kSemicolon ? "；" : "`");
    case kEqual:
      return handle_equal();
    case kBackSpace:
      return handle_backspace();
    case kReturn:
      return handle_return();
    case kEscape:
      clear_composition();
      return KeyResult{};
    case kPageUp:
    case kPageDown:
      return handle_page_key(keysym);
    default:
      break;
  }

  // An unhandled non-printable key passes through and keeps the current preedit.
  if (!has_char) return unconsumed(preedit_display());
  if (text::is_ascii_digit(ch)) return handle_digit(ch);
  if (text::is_ascii_letter(ch)) {
    input.push_back(ch);
    // Every change to input returns to page 0, so the page index cannot point past a shorter list.
    page = 0;
    return refreshed();
  }
  return handle_punctuation(ch);
}

KeyResult Core::refreshed() {
  KeyResult r;
  r.preedit = preedit_display();
  r.candidates = panel_cands();
  return r;
}

KeyResult Core::committed_with_associations(std::string text) {
  page = 0;
  return committed(std::move(text), assoc);
}

std::optional<KeyResult> Core::pick_association(char digit) {
  // 1 to 9 pick the first nine entries; 0 also picks the ninth.
  const size_t index = digit == '0' ? 8 : static_cast<size_t>(digit - '1');
  if (index >= assoc.size()) return std::nullopt;
  std::string text = assoc[index].text;
  commit_word(text);
  return committed(std::move(text), assoc);
}

KeyResult Core::handle_space() {
  const CandidateList list = candidates();
  if (!list.empty()) {
    std::string text = list.front().text;
    commit_word(text);
    return committed_with_associations(std::move(text));
  }
  if (input.empty()) return unconsumed();
  std::string raw = input;
  clear_composition();
  return committed(std::move(raw));
}

KeyResult Core::handle_page_key(uint32_t keysym) {
  // Paging down needs another page to start inside the list. With 25 candidates and 10 per page,
  // page 1 moves to 2 because 20 < 25, but page 2 stays because 30 is not < 25.
  if (keysym == kPageDown && (page + 1) * page_size < candidates().size()) ++page;
  if (keysym == kPageUp && page > 0) --page;
  return refreshed();
}

KeyResult Core::handle_equal() {
  // Nothing typed: word creation from the recent single characters.
  if (input.empty()) {
    KeyResult r;
    // When no word is created, the key is passed on.
    r.not_consumed = !create_word();
    return r;
  }
  // Otherwise the next page, when there are candidates at all.
  if (candidates().empty()) return unconsumed(preedit_display());
  return handle_page_key(kPageDown);
}

KeyResult Core::handle_backspace() {
  if (input.empty()) return unconsumed();
  // Removes the whole last character as last_char_bytes measures it, not just one byte.
  input.resize(input.size() - text::last_char_bytes(input).size());
  page = 0;
  return refreshed();
}

KeyResult Core::handle_return() {
  if (input.empty()) return unconsumed();
  std::string raw = input;
  clear_composition();
  return committed(std::move(raw));
}

KeyResult Core::handle_digit(char digit) {
  // Digits typed alone build a number; after letters they pick from the page.
  if (input.empty() || text::is_all_digits(input)) {
    input.push_back(digit);
    page = 0;
    return refreshed();
  }
  // On the page, '0' is the tenth slot, whereas on the association list it picks the ninth. A slot
  // beyond the page size, such as '7' with 5 per page, only refreshes.
  const size_t position = digit == '0' ? 9 : static_cast<size_t>(digit - '1');
  if (position >= page_size) return refreshed();
  // select takes an index into the whole list: page 2 with 10 per page and digit '3' gives 22.
  std::string text = select(page * page_size + position);
  if (text.empty()) return refreshed();
  return committed_with_associations(std::move(text));
}

KeyResult Core::handle_punctuation(char ch) {
  std::optional<std::string_view> full = fullwidth_punct(ch);
  if (!full) return unconsumed(preedit_display());
  // The quote alternation advances in either width.
  if (ch == '"') {
    full = double_quote_open ? "”" : "“";
    double_quote_open = !double_quote_open;
  } else if (ch == '\'') {
    full = single_quote_open ? "’" : "‘";
    single_quote_open = !single_quote_open;
  }
  // In half-width mode the ASCII character is committed, but the quote state above has already
  // toggled.
  const std::string p = halfwidth_punct ? std::string(1, ch) : std::string(*full);
  if (input.empty()) {
    recent_chars.clear();
    return committed(p);
  }
  // Typed input is committed first: its first candidate, else the raw text.
  std::string w;
  if (!candidates().empty()) {
    w = select(0);
  } else {
    // input is cleared after the move because a moved-from string has an unspecified value.
    w = std::move(input);
    input.clear();
  }
  clear_composition();
  return committed(w + p);
}

}  // namespace wubi_pinyin::engine
