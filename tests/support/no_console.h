// A console that never answers, for tests whose files are all named.
#pragma once

#include "common/no_console.h"

namespace varno::testing {

using NoConsole = varno::NoConsole;

}  // namespace varno::testing
