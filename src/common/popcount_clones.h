// Counting bits with the machine's population-count instruction.
//
// The build targets the baseline x86-64 instruction set, which lacks it, so
// std::popcount there is a call into the compiler's support library. A
// function marked VARNO_POPCOUNT_CLONES is compiled twice, with the
// instruction and without, and the loader picks the copy the machine can
// run; what it inlines (every count in its loop) comes with it. Where the
// build already assumes the instruction, or the tool chain cannot pick at
// load time (CMake's check sets VARNO_HAVE_TARGET_CLONES), the mark is
// empty and std::popcount is as good as it gets. Clang refuses the mark on a
// member function declared without it, so its builds (the fuzz targets) go
// without.
#pragma once

#if defined(VARNO_HAVE_TARGET_CLONES) && defined(__x86_64__) && !defined(__POPCNT__) && \
    !defined(__clang__)
#define VARNO_POPCOUNT_CLONES [[gnu::target_clones("popcnt", "default")]]
#else
#define VARNO_POPCOUNT_CLONES
#endif
