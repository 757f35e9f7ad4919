#include "text/number.h"

#include <charconv>

namespace wubi_pinyin::text {

std::optional<uint32_t> parse_u32(std::string_view s) noexcept {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  // from_chars takes no sign of its own, which is the rule here: digits only.
  if (s.empty() || s.front() < '0' || s.front() > '9') return std::nullopt;
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

}  // namespace wubi_pinyin::text
