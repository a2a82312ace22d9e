// What the parts of a run that start threads of their own have in common:
// the CPUs they may use, the room for a thread under a limit on the
// address space, and the stop signals kept off every thread but the one
// that writes.
#pragma once

#include <signal.h>

namespace varno {

// The number of CPUs in the process's affinity mask, at least 1.
int usable_cpus();

// How many of `wanted` threads fit under a limit on the address space:
// each costs its stack and the reserve of its allocation arena, and half
// the limit is kept for the rest of the run.
int threads_within_address_limit(int wanted);

// Blocks the signals that stop a run on the calling thread for its
// lifetime, so that threads started meanwhile never take them: a stop's
// message must come after the last bytes written, and only the thread that
// writes can see to that.
class StopSignalsBlocked {
 public:
  StopSignalsBlocked();
  ~StopSignalsBlocked();
  StopSignalsBlocked(const StopSignalsBlocked&) = delete;
  StopSignalsBlocked& operator=(const StopSignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace varno
