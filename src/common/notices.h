// Un-numbered notices: the problems found in the control file, the
// text-input control file, string classes, changes and environments. Each
// is led by the prefix of its area ("\nLOAD CONTROL: " and the like); the
// faulty item is skipped and the run goes on.
//
// Every notice is written by report_notice with a literal format checked
// while compiling against the arguments: %s takes a C string or a
// std::string_view (written up to its first zero byte, as printf writes
// one), %c a char, %d an int, %zu a std::size_t, and %% is a percent sign.
// Any other conversion, a missing or an extra argument, or an argument of
// another type does not build. A new notice is one call here.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdio>
#include <span>
#include <string_view>
#include <type_traits>

namespace varno {

enum class NoticeArea { LoadControl, SetupText, Warning, StringClass, Change, ChangeEnvironment };

// "\nLOAD CONTROL: " and the others.
std::string_view notice_prefix(NoticeArea area);

namespace detail {

// The conversion letter each argument type fills: 's', 'c', 'd' or 'z'.
template <class T>
consteval char notice_conversion() {
  if constexpr (std::same_as<T, const char*> || std::same_as<T, std::string_view>) {
    return 's';
  } else if constexpr (std::same_as<T, char>) {
    return 'c';
  } else if constexpr (std::same_as<T, int>) {
    return 'd';
  } else if constexpr (std::same_as<T, std::size_t>) {
    return 'z';
  } else {
    return '\0';
  }
}

// Whether `format`'s conversions are exactly `wanted`, in order.
consteval bool notice_format_fits(std::string_view format, std::string_view wanted) {
  std::size_t next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    if (++i == format.size()) return false;
    char c = format[i];
    if (c == '%') continue;
    if (c == 'z') {
      if (++i == format.size() || format[i] != 'u') return false;
    } else if (c != 's' && c != 'c' && c != 'd') {
      return false;
    }
    if (next == wanted.size() || wanted[next++] != c) return false;
  }
  return next == wanted.size();
}

struct NoticeArgument {
  std::string_view text;  // for %s
  long long number = 0;   // for %c, %d and %zu
};

inline NoticeArgument notice_argument(const char* s) { return {s ? std::string_view(s) : ""}; }
inline NoticeArgument notice_argument(std::string_view s) { return {s}; }
inline NoticeArgument notice_argument(char c) { return {{}, static_cast<unsigned char>(c)}; }
inline NoticeArgument notice_argument(int n) { return {{}, n}; }
inline NoticeArgument notice_argument(std::size_t n) { return {{}, static_cast<long long>(n)}; }

void write_notice(std::FILE* out, std::string_view prefix, std::string_view format,
                  std::span<const NoticeArgument> arguments);

}  // namespace detail

// A notice's format, checked against the argument types Args while
// compiling: it can only be made from a constant, such as a literal.
template <class... Args>
class NoticeFormat {
 public:
  consteval NoticeFormat(const char* text) : text_(text) {
    constexpr char WANTED[] = {detail::notice_conversion<Args>()..., '\0'};
    for (char c : std::string_view(WANTED, sizeof...(Args))) {
      if (c == '\0') throw "a notice argument of a type the reporter does not write";
    }
    if (!detail::notice_format_fits(text_, std::string_view(WANTED, sizeof...(Args)))) {
      throw "the notice's conversions do not match its arguments";
    }
  }
  std::string_view text() const { return text_; }

 private:
  std::string_view text_;
};

// Writes the prefix of `area` and the formatted notice to `out`; nothing
// when `out` is null.
template <class... Args>
void report_notice(std::FILE* out, NoticeArea area,
                   NoticeFormat<std::type_identity_t<Args>...> format, Args... args) {
  if (!out) return;
  const std::array<detail::NoticeArgument, sizeof...(Args)> arguments{
      detail::notice_argument(args)...};
  detail::write_notice(out, notice_prefix(area), format.text(), arguments);
}

// Writes more of the notice just begun, with no prefix.
template <class... Args>
void continue_notice(std::FILE* out, NoticeFormat<std::type_identity_t<Args>...> format,
                     Args... args) {
  if (!out) return;
  const std::array<detail::NoticeArgument, sizeof...(Args)> arguments{
      detail::notice_argument(args)...};
  detail::write_notice(out, {}, format.text(), arguments);
}

// Writes `bytes` as they are, zero bytes included, as more of the notice
// just begun (the echo of a faulty text).
void continue_notice_bytes(std::FILE* out, std::string_view bytes);

}  // namespace varno
