/*
 * Maps one ASCII punctuation byte to its full-width UTF-8 form by a linear scan of a thirty-entry
 * table; any byte without an entry gives no value.
 */
#include "engine/punctuation.h"

namespace wubi_pinyin::engine {

namespace {

struct FullWidth {
  char ascii;
  std::string_view full;
};

// The quotes are the opening ones; the engine alternates them itself.
constexpr FullWidth kFullWidth[] = {
    {'!', "！"}, {'"', "“"},  {'#', "＃"}, {'$', "＄"}, {'%', "％"},  {'&', "＆"},
    {'\'', "‘"}, {'(', "（"}, {')', "）"}, {'*', "＊"}, {'+', "＋"},  {',', "，"},
    {'-', "－"}, {'.', "。"}, {'/', "／"}, {':', "："}, {'<', "＜"},  {'=', "＝"},
    {'>', "＞"}, {'?', "？"}, {'@', "＠"}, {'[', "［"}, {'\\', "、"}, {']', "］"},
    {'^', "＾"}, {'_', "＿"}, {'{', "｛"}, {'|', "｜"}, {'}', "｝"},  {'~', "～"},
};

}  // namespace

std::optional<std::string_view> fullwidth_punct(char c) noexcept {
  for (const FullWidth& f : kFullWidth)
    if (f.ascii == c) return f.full;
  // Letters, digits, space, ';' and '`' have no entry and end here.
  return std::nullopt;
}

}  // namespace wubi_pinyin::engine
