/*
 * Sizes a run's thread count from the CPU affinity mask and the address-space limit, and masks
 * stop signals around thread creation.
 */
#include "driver/threads.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>

namespace varno {

namespace {

// A thread's stack and the reserve of its allocation arena, together.
constexpr std::uint64_t THREAD_ADDRESS_SPACE = 96ULL << 20;

}  // namespace

int usable_cpus() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) return 1;
  return std::max(CPU_COUNT(&cpus), 1);
}

int threads_within_address_limit(int wanted) {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return wanted;
  // The division rounds down: a 1 GiB limit leaves 512 MiB, room for 5 threads, and a limit under
  // 192 MiB gives 0.
  const std::uint64_t room = limit.rlim_cur / 2 / THREAD_ADDRESS_SPACE;
  return static_cast<int>(std::min<std::uint64_t>(room, static_cast<std::uint64_t>(wanted)));
}

StopSignalsBlocked::StopSignalsBlocked() {
  sigset_t stops;
  sigemptyset(&stops);
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, signal_number);
  pthread_sigmask(SIG_BLOCK, &stops, &previous_);
}

// Restores the saved mask instead of unblocking the three signals, so one that was blocked before
// stays blocked.
StopSignalsBlocked::~StopSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace varno
