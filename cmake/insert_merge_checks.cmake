# Run as a script after protoc: puts the shared self-merge check into every merge of a generated
# source, in place of the generated code's debug-only check.
#
#   cmake -DFILE=<x.pb.cc> -DSOURCE=<path named in the check> [-DCONDITION=<text>] -P this
#
# Fails when a merge does not have the shape this expects, so that a new protoc cannot drop the
# check unnoticed: every message that clears must merge at the insertion point, and no debug-only
# check of the source may be left over.

if(DEFINED CONDITION AND NOT CONDITION STREQUAL "")
  set(condition ", \"${CONDITION}\"")
else()
  set(condition "")
endif()

file(READ ${FILE} content)
string(REGEX MATCHALL "protoc_insertion_point\\(class_specific_merge_from_start:" merges
  "${content}")
list(LENGTH merges expected)
string(REGEX MATCHALL "protoc_insertion_point\\(message_clear_start:" messages "${content}")
list(LENGTH messages message_count)
if(message_count GREATER expected)
  message(FATAL_ERROR
    "${FILE}: ${message_count} messages, of which ${expected} mark the start of their merge")
endif()

set(insertion "(// @@protoc_insertion_point\\(class_specific_merge_from_start:[^)\n]*\\)\n)")
string(REGEX REPLACE "${insertion}  GOOGLE_DCHECK_NE\\(&from, _this\\);"
  "\\1  ::base::CheckMergeSource(&from, _this, \"${SOURCE}\", __LINE__${condition});"
  content "${content}")
string(REGEX MATCHALL "::base::CheckMergeSource\\(" checks "${content}")
list(LENGTH checks found)
if(NOT found EQUAL expected)
  message(FATAL_ERROR "${FILE}: ${expected} merges, of which ${found} took the self-merge check")
endif()
if(content MATCHES "DCHECK_NE\\(&from,")
  message(FATAL_ERROR "${FILE}: a merge keeps a debug-only self-merge check")
endif()

set(includes "// @@protoc_insertion_point(includes)")
string(FIND "${content}" "${includes}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${FILE}: no insertion point for the includes")
endif()
string(REPLACE "${includes}" "#include \"base/merge_check.h\"\n${includes}" content "${content}")
file(WRITE ${FILE} "${content}")
