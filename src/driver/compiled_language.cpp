/*
 * Makes the machine and the trees first, then fills the move lists beside the look-ahead, on a
 * second thread when one can be had and otherwise after it.
 */
#include "driver/compiled_language.h"

#include <system_error>
#include <thread>

#include "driver/threads.h"

namespace varno {

CompiledLanguage::CompiledLanguage(const Language& language)
    : machine(language.rules), trees(make_search_trees(language)) {
  const Symbol null_symbol = language.rules.null_symbol;
  const auto make_moves = [&] {
    moves = MoveLists(trees, machine, null_surface_pairs(machine, null_symbol));
  };
  std::thread beside;
  if (usable_cpus() > 1 && threads_within_address_limit(1) == 1) {
    const StopSignalsBlocked blocked;
    try {
      beside = std::thread(make_moves);
    } catch (const std::system_error&) {
      // Then this thread makes them after the look-ahead.
    }
  }
  look_ahead = LookAhead(language.lexicon, trees, machine, null_symbol);
  // Not joinable covers both no attempt and a failed start, so the lists are made exactly once.
  if (beside.joinable()) {
    beside.join();
  } else {
    make_moves();
  }
}

}  // namespace varno
