# Fuzz targets: one folder under tests/fuzz for each reader of outside data.
#
# A target's folder holds a CMakeLists.txt that calls add_fuzz_target() and target.cc, which
# defines LLVMFuzzerTestOneInput() and hands the bytes to the reader through the entry that the
# library itself uses. It may also hold:
#   seeds.cc        a main() that writes the first inputs, made by the generators of the sample
#                   data, into the folder that it is given; the fuzz build runs it
#   dictionary.txt  the format's keywords, in libFuzzer's dictionary syntax
#   crashes/        inputs that once made the reader fail, each a small file that is kept
#
# In every build the program fuzz_<name>_replay runs target.cc once on each file of crashes/, as the
# test fuzz_<name> (label fuzz). The fuzz build (preset fuzz, the sanitizer build with FUZZING on)
# fuzzes: there the target is also the program fuzz_<name>, and the target fuzz_targets builds them
# all with their seeds, in build/fuzz/fuzz/<name>/seeds. The coverage instrumentation stays out of
# the sanitizer build that runs the tests: it would double the size of its test programs and share
# its counters between the threads of every test.

option(FUZZING "Build the fuzz targets beside the tests; needs clang and the address sanitizer" OFF)
if(FUZZING)
  # libFuzzer's coverage instrumentation, for the library code that the targets reach: add_module()
  # gives it to every module under src/ but those below FUZZ_UNCOVERED. The test programs, their
  # support and the host's stand-ins for the platform need none. The image pipelines' pixel loops
  # run on every core at once, and the counters that the instrumentation bumps on each branch would
  # be shared between the cores: the editor's tests took five times as long with them. What the
  # fuzzers steer there is the editor's and the stabiliser's code, which keeps it. The few hot
  # functions elsewhere that need the same are named in fuzz-coverage-ignored.txt. The compiler
  # does not list that file among a source's dependencies, so the copy that it reads is named after
  # the hash of the names in it, and the compiler cache sees a new option when they change.
  set(fuzz_ignored_source ${CMAKE_CURRENT_LIST_DIR}/fuzz-coverage-ignored.txt)
  file(STRINGS ${fuzz_ignored_source} fuzz_ignored_names REGEX "^[^#]")
  string(MD5 fuzz_ignored_hash "${fuzz_ignored_names}")
  set(fuzz_ignored ${PROJECT_BINARY_DIR}/fuzz-coverage-ignored-${fuzz_ignored_hash}.txt)
  configure_file(${fuzz_ignored_source} ${fuzz_ignored} COPYONLY)
  set(FUZZ_COVERAGE -fsanitize=fuzzer-no-link -fsanitize-coverage-ignorelist=${fuzz_ignored})
  set(FUZZ_UNCOVERED src/pictor/pipelines)
  add_custom_target(fuzz_targets)
endif()

# add_fuzz_target([DEPS <module>...]      [LIBS <dep::name>...]
#                 [SEED_DEPS <module>...] [SEED_LIBS <dep::name>...])
#
# The target is named after its folder. DEPS and LIBS are what target.cc uses, SEED_DEPS and
# SEED_LIBS what seeds.cc uses besides them.
function(add_fuzz_target)
  cmake_parse_arguments(ARG "" "" "DEPS;LIBS;SEED_DEPS;SEED_LIBS" ${ARGN})
  set(folder ${CMAKE_CURRENT_SOURCE_DIR})
  cmake_path(GET folder FILENAME name)
  if(FUZZING)
    _add_fuzzer(${name})
  endif()
  _add_crash_replay(${name})
endfunction()

function(_add_fuzzer name)
  add_executable(fuzz_${name} ${folder}/target.cc)
  target_compile_options(fuzz_${name} PRIVATE ${FUZZ_COVERAGE})
  target_link_libraries(fuzz_${name} PRIVATE ${ARG_LIBS})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  use_modules(fuzz_${name} ${ARG_DEPS})
  add_dependencies(fuzz_targets fuzz_${name})
  if(NOT EXISTS ${folder}/seeds.cc)
    return()
  endif()
  set(seeds ${PROJECT_BINARY_DIR}/fuzz/${name}/seeds)
  add_executable(fuzz_${name}_seeds ${folder}/seeds.cc)
  target_link_libraries(fuzz_${name}_seeds PRIVATE ${ARG_LIBS} ${ARG_SEED_LIBS})
  use_modules(fuzz_${name}_seeds ${ARG_DEPS} ${ARG_SEED_DEPS})
  add_custom_command(OUTPUT seeds.stamp
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${seeds}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${seeds}
    COMMAND fuzz_${name}_seeds ${seeds}
    COMMAND ${CMAKE_COMMAND} -E touch seeds.stamp
    DEPENDS fuzz_${name}_seeds COMMENT "Writing the seeds of the fuzz target ${name}")
  add_custom_target(fuzz_${name}_seed_files DEPENDS seeds.stamp)
  add_dependencies(fuzz_targets fuzz_${name}_seed_files)
endfunction()

function(_add_crash_replay name)
  add_executable(fuzz_${name}_replay ${folder}/target.cc ${PROJECT_SOURCE_DIR}/tests/fuzz/replay.cc)
  target_compile_options(fuzz_${name}_replay PRIVATE ${LIGHT_OPTIMIZATION})
  target_link_libraries(fuzz_${name}_replay PRIVATE ${ARG_LIBS})
  use_modules(fuzz_${name}_replay ${ARG_DEPS})
  add_test(NAME fuzz_${name} COMMAND fuzz_${name}_replay ${folder}/crashes)
  set_tests_properties(fuzz_${name} PROPERTIES LABELS fuzz TIMEOUT 600)
endfunction()
