/*
 * Scans by narrowing views of the caller's bytes, copying nothing.
 */
#include "common/text_scan.h"

namespace varno {

std::string_view skip_white(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && is_white(s[i])) ++i;
  return s.substr(i);
}

std::string_view cut_token(std::string_view& rest) {
  std::string_view s = skip_white(rest);
  std::size_t end = 0;
  while (end < s.size() && !is_white(s[end])) ++end;
  std::string_view token = s.substr(0, end);
  // Trailing white space goes too, so `rest` is empty exactly when no token is left.
  rest = skip_white(s.substr(end));
  return token;
}

}  // namespace varno
