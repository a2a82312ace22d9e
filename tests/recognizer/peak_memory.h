// The process's peak resident memory, which a test can restart from the
// memory in use now (Linux: /proc/self/clear_refs and VmHWM).
#pragma once

#include <fstream>
#include <string>

namespace varno::testing {

inline void restart_peak_memory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Kilobytes, or -1 when the system does not tell.
inline long peak_memory_kb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

}  // namespace varno::testing
