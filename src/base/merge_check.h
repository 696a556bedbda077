// The check that generated messages make before a merge. The build inserts it into the merge of
// every message whose schema module asks for it (see cmake/insert_merge_checks.cmake).
//
// Merging a message into itself would append each repeated field to itself while reading it, so
// for those messages it ends the process in every build, not only where the generated code's own
// debug check is compiled in.
#pragma once

#include "base/logging.h"

namespace base {

// Returns when `from` is not `to`. Otherwise ends the process with the line
// "CHECK failed: false: " and the generated source and line ("pictor/schemas/edit_list.pb.cc:312"),
// or, for a schema that states its own condition, "CHECK failed: <condition>: ".
inline void CheckMergeSource(const void* from, const void* to, const char* source, int line,
                             const char* condition = nullptr) {
  if (from != to) return;
  LogMessageFatal fatal(source, line);
  if (condition != nullptr) {
    fatal.stream() << "CHECK failed: " << condition << ": ";
  } else {
    fatal.stream() << "CHECK failed: false: " << source << ':' << line;
  }
}

}  // namespace base
