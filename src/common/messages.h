// Numbered error and warning messages, and the end of the program on
// exhausted memory.
//
// Every subsystem keeps its numbered messages in a constant table of
// MessageDef, one row per number, and reports them through report_message.
// The reporter only writes; the reporting place decides whether loading
// goes on.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>

namespace varno {

enum class MessageKind { Error, Warning };

struct MessageDef {
  std::int16_t number;
  const char* text;  // printf-style; conversions match the reporter's arguments
};

// The one message the shared services raise themselves.
inline constexpr MessageDef MSG_OUT_OF_MEMORY = {900, "Out of memory"};

// Writes to `out`:
//   "\nERROR %03d" or "\nWARNING %03d",
//   " on line %d" [" of %s"] when a line is given, else " in %s" when only a
//   file is given,
//   ":\n    ", the formatted text, "\n", and for an error one more "\n".
void report_message(std::FILE* out, MessageKind kind, const MessageDef& def,
                    std::optional<int> line, const char* file, ...);

// Reports ERROR 900 on standard error, flushes every open stream and ends
// the program with status 2.
[[noreturn]] void die_out_of_memory();

// Makes every failed allocation of the program end in die_out_of_memory.
void install_out_of_memory_handler();

}  // namespace varno
