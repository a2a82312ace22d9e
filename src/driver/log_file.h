// The log of a run: opened only where it destroys nothing, and given up with
// one warning when it can no longer be written.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "common/file_handle.h"
#include "common/output_file.h"

namespace varno {

// Opens the log `name` for writing, replacing any file of that name, unless
// it is the same file as one of `read_files` (the grammar files of the run,
// by name), as the text being read from `input`, or as `output` (for an
// output not yet created: the same resolved name). A refused log, and one
// that cannot be opened, get "VARNO: Warning -- cannot open log file %s\n"
// on `err` and no stream: the run goes on without a log.
FilePtr open_log(const std::string& name, const std::vector<std::string>& read_files,
                 std::FILE* input, const OutputFile& output, std::FILE* err);

// When a write to `log` has failed: writes "\nVARNO: Warning -- cannot write
// log file %s; the log is incomplete\n" with `name` to `err`, closes the log
// and returns true; the run goes on without it. False when the log is sound.
bool drop_failed_log(FilePtr& log, const std::string& name, std::FILE* err);

}  // namespace varno
