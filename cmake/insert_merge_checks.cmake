# Run as a script after protoc: puts the shared self-merge check into every merge of a generated
# source, in place of the generated code's debug-only check.
#
#   cmake -DFILE=<x.pb.cc> -DSOURCE=<path named in the check> [-DCONDITION=<text>] -P this
#
# Fails when a merge does not have the shape this expects, so that a new protoc cannot drop the
# check unnoticed.

if(DEFINED CONDITION AND NOT CONDITION STREQUAL "")
  set(condition ", \"${CONDITION}\"")
else()
  set(condition "")
endif()

file(READ ${FILE} content)
string(REGEX MATCHALL "protoc_insertion_point\\(class_specific_merge_from_start:" merges
  "${content}")
list(LENGTH merges expected)

set(insertion "(// @@protoc_insertion_point\\(class_specific_merge_from_start:[^)\n]*\\)\n)")
string(REGEX REPLACE "${insertion}  GOOGLE_DCHECK_NE\\(&from, _this\\);"
  "\\1  ::base::CheckMergeSource(&from, _this, \"${SOURCE}\", __LINE__${condition});"
  content "${content}")
string(REGEX MATCHALL "::base::CheckMergeSource\\(" checks "${content}")
list(LENGTH checks found)
if(NOT found EQUAL expected)
  message(FATAL_ERROR "${FILE}: ${expected} merges, of which ${found} took the self-merge check")
endif()

string(REPLACE "// @@protoc_insertion_point(includes)"
  "#include \"base/merge_check.h\"\n// @@protoc_insertion_point(includes)" content "${content}")
file(WRITE ${FILE} "${content}")
