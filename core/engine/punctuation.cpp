#include "engine/punctuation.h"

namespace wubi_pinyin::engine {

std::optional<std::string_view> fullwidth_punct(char c) noexcept {
  switch (c) {
    case '!':
      return "！";
    case '"':
      return "“";
    case '#':
      return "＃";
    case '$':
      return "＄";
    case '%':
      return "％";
    case '&':
      return "＆";
    case '\'':
      return "‘";
    case '(':
      return "（";
    case ')':
      return "）";
    case '*':
      return "＊";
    case '+':
      return "＋";
    case ',':
      return "，";
    case '-':
      return "－";
    case '.':
      return "。";
    case '/':
      return "／";
    case ':':
      return "：";
    case '<':
      return "＜";
    case '=':
      return "＝";
    case '>':
      return "＞";
    case '?':
      return "？";
    case '@':
      return "＠";
    case '[':
      return "［";
    case '\\':
      return "、";
    case ']':
      return "］";
    case '^':
      return "＾";
    case '_':
      return "＿";
    case '{':
      return "｛";
    case '|':
      return "｜";
    case '}':
      return "｝";
    case '~':
      return "～";
    default:
      return std::nullopt;
  }
}

}  // namespace wubi_pinyin::engine
