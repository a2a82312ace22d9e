// The program's entry: banner, options, start-up and the word loop.
#pragma once

#include <cstdio>

namespace varno {

inline constexpr int VERSION_MAJOR = 0;
inline constexpr int VERSION_MINOR = 9;
inline constexpr int VERSION_PATCH = 3;
inline constexpr const char* VERSION_DATE = "2 March 1991";

void write_banner(std::FILE* out);

// Runs the whole program and returns its exit status.
int run_program(int argc, char* argv[]);

}  // namespace varno
