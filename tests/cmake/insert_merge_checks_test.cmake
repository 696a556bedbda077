# Runs the self-merge check insertion over generated sources of several shapes:
#
#   cmake -DSCRIPT=<insert_merge_checks.cmake> -DWORK=<scratch folder> -P this
#
# A source of the shape protoc writes takes the check in each merge; any other shape fails the
# script rather than leave a merge without it.

set(includes "// @@protoc_insertion_point(includes)\n")
set(clear "void A::Clear() {\n// @@protoc_insertion_point(message_clear_start:p.A)\n}\n")
set(start "// @@protoc_insertion_point(class_specific_merge_from_start:p.A)\n")
set(merge "void A::MergeImpl(Message& to, const Message& from) {\n${start}")
set(check "  GOOGLE_DCHECK_NE(&from, _this);\n}\n")

file(MAKE_DIRECTORY ${WORK})
set(failures "")
# Each shape is a name, whether the script must refuse it, and the generated source.
function(try_shape name should_fail text)
  set(file ${WORK}/shape.pb.cc)
  file(WRITE ${file} "${text}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DFILE=${file} -DSOURCE=p/shape.pb.cc -P ${SCRIPT}
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  file(READ ${file} out)
  set(placed "#include \"base/merge_check.h\"\n// @@protoc_insertion_point\\(includes\\)")
  set(checked "p\\.A\\)\n  ::base::CheckMergeSource\\(&from, _this, \"p/shape\\.pb\\.cc\", __LINE__\\)")
  if(should_fail AND rc EQUAL 0)
    set(failures "${failures}\n  ${name}: accepted" PARENT_SCOPE)
  elseif(NOT should_fail AND NOT rc EQUAL 0)
    set(failures "${failures}\n  ${name}: refused" PARENT_SCOPE)
  elseif(NOT should_fail AND (NOT out MATCHES "${placed}" OR NOT out MATCHES "${checked}"))
    set(failures "${failures}\n  ${name}: check not in place" PARENT_SCOPE)
  endif()
endfunction()

try_shape("intact" 0 "${includes}${clear}${merge}${check}")
try_shape("old check on this" 1 "${includes}${clear}${merge}  GOOGLE_DCHECK_NE(&from, this);\n}\n")
try_shape("merge without its insertion point" 1
  "${includes}${clear}void A::MergeImpl() {\n${check}")
try_shape("second merge without its insertion point" 1
  "${includes}${clear}${merge}${check}${clear}void B::MergeImpl() {\n${check}")
try_shape("indented insertion point" 1
  "${includes}${clear}void A::MergeImpl() {\n  ${start}  ABSL_DCHECK_NE(&from, _this);\n}\n")
try_shape("no includes" 1 "${clear}${merge}${check}")

if(failures)
  message(FATAL_ERROR "insert_merge_checks:${failures}")
endif()
