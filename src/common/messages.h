// Numbered error and warning messages, and the end of the program on
// exhausted memory.
//
// Every family of numbered messages (rules 2xx, lexicon 3xx, recognizer
// 8xx, the shared services 9xx) keeps its rows in one constant table of
// MessageDef in its subsystem's <name>_messages.h, in ascending order, the
// number written next to its text. A reporting place names a row by its
// number through the family's lookup (rule_message(230)), which is resolved
// while compiling: a number without a row does not build. A new message is
// one new row. The reporter only writes; the reporting place decides
// whether loading goes on.
#pragma once

#include <concepts>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace varno {

enum class MessageKind { Error, Warning };

struct MessageDef {
  std::int16_t number;
  const char* text;  // printf-style, with only %d, %c and %s conversions
};

// Row `number` of `table`, found while compiling.
template <std::size_t N>
consteval const MessageDef& message_row(const MessageDef (&table)[N], int number) {
  for (const MessageDef& def : table) {
    if (def.number == number) return def;
  }
  throw "no message with this number";  // not a constant: the build fails
}

// The one message the shared services raise themselves.
inline constexpr MessageDef COMMON_MESSAGES[] = {
    {900, "Out of memory"},
};

consteval const MessageDef& common_message(int number) {
  return message_row(COMMON_MESSAGES, number);
}

// A character given as its text for a %c conversion, which then prints the
// text: one byte in an 8-bit run (the same byte %c would print), a UTF-8
// sequence in a UTF-8 run.
struct SymbolText {
  char text[8];
};

// What the printer formats: a number or a character (%d, %c) and a C
// string (%s). Anything else, a std::string or a size, does not build.
template <class T>
concept MessageArgument = std::same_as<T, int> || std::same_as<T, char> ||
    std::same_as<T, unsigned char> || std::same_as<T, const char*> || std::same_as<T, SymbolText>;

namespace detail {
void report_message_with(std::FILE* out, MessageKind kind, const MessageDef& def,
                         std::optional<int> line, const char* file, ...);
void write_message_text_with(std::FILE* out, const char* text, ...);
// `format` with its conversion n turned from %c into %s where `as_text[n]`.
std::string text_conversions(const char* format, const bool* as_text, std::size_t count);
template <class T>
T pass(T value) {
  return value;
}
inline const char* pass(const SymbolText& symbol) { return symbol.text; }
template <class... Args>
constexpr bool HAS_SYMBOL_TEXT = (std::same_as<Args, SymbolText> || ...);
}  // namespace detail

// Writes to `out`:
//   "\nERROR %03d" or "\nWARNING %03d",
//   " on line %d" [" of %s"] when a line is given, else " in %s" when only a
//   file is given,
//   ":\n    ", the formatted text, "\n", and for an error one more "\n".
template <MessageArgument... Args>
void report_message(std::FILE* out, MessageKind kind, const MessageDef& def,
                    std::optional<int> line, const char* file, Args... args) {
  if constexpr (detail::HAS_SYMBOL_TEXT<Args...>) {
    const bool as_text[] = {std::same_as<Args, SymbolText>...};
    const std::string format = detail::text_conversions(def.text, as_text, sizeof...(Args));
    detail::report_message_with(out, kind, MessageDef{def.number, format.c_str()}, line, file,
                                detail::pass(args)...);
  } else {
    detail::report_message_with(out, kind, def, line, file, args...);
  }
}

// Writes only the formatted text of `def` (a log line says no more).
template <MessageArgument... Args>
void write_message_text(std::FILE* out, const MessageDef& def, Args... args) {
  if constexpr (detail::HAS_SYMBOL_TEXT<Args...>) {
    const bool as_text[] = {std::same_as<Args, SymbolText>...};
    const std::string format = detail::text_conversions(def.text, as_text, sizeof...(Args));
    detail::write_message_text_with(out, format.c_str(), detail::pass(args)...);
  } else {
    detail::write_message_text_with(out, def.text, args...);
  }
}

// Reports ERROR 900 on standard error, flushes every open stream and ends
// the program with status 2.
[[noreturn]] void die_out_of_memory();

// Makes every failed allocation of the program end in die_out_of_memory.
void install_out_of_memory_handler();

}  // namespace varno
