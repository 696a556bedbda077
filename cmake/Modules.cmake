# How folders become modules, and modules become libraries, tests and benchmarks.
#
# A module is a folder whose CMakeLists.txt calls add_module(). Its target is named after its path
# (src/vocalis/fst is vocalis_fst). It is an object library, so that classes which register
# themselves at load survive linking.

add_custom_target(benchmarks)

# Where the tests english_grammars_plain and _compact write the archives that the tests read.
set(ENGLISH_GRAMMARS ${PROJECT_BINARY_DIR}/english-grammars)

# add_module([DEPS <module>...]       [LIBS <dep::name>...]
#            [TEST_DEPS <module>...]  [TEST_LIBS <dep::name>...]
#            [BENCH_DEPS <module>...] [BENCH_LIBS <dep::name>...]
#            [EXCLUDE <file>...]      [BENCH_EXCLUDE <file>...] [SAMPLE_WRITER <file>]
#            [TEST_SHARDS <count>]
#            [FATAL_SELF_MERGE ALL|<schema>...] [SELF_MERGE_CONDITION <text>]
#            [NARROW_ENUM_UNKNOWNS])
#
# The sources are the .cc and .proto files of the folder and of those subfolders that are not
# modules themselves, less EXCLUDE. The files under tests/<path> become the program <module>_test;
# a program whose tests take long runs as TEST_SHARDS ctest tests, each with its share of them.
# Each file under bench/<path> but BENCH_EXCLUDE becomes a program bench_<module>_<file>, which may
# also use what the tests use. A SAMPLE_WRITER holds a main() that the build runs with the folder
# of sample data, build/release/samples, as its argument. The messages of the FATAL_SELF_MERGE
# schemas (ALL for every one of the folder) end the process when one is merged into itself; the
# line names the generated source and line, or states SELF_MERGE_CONDITION when that is given.
# With NARROW_ENUM_UNKNOWNS, an invalid enumeration value is kept among the unknown fields as an
# unsigned 32-bit varint (see cmake/narrow_enum_unknowns.cmake).
function(add_module)
  cmake_parse_arguments(ARG "NARROW_ENUM_UNKNOWNS" "SAMPLE_WRITER;TEST_SHARDS;SELF_MERGE_CONDITION"
    "DEPS;LIBS;TEST_DEPS;TEST_LIBS;BENCH_DEPS;BENCH_LIBS;EXCLUDE;BENCH_EXCLUDE;FATAL_SELF_MERGE"
    ${ARGN})
  set(folder ${CMAKE_CURRENT_SOURCE_DIR})
  file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${folder})
  string(REGEX REPLACE "^src/" "" path ${path})
  string(REPLACE "/" "_" module ${path})
  set(MODULE ${module} PARENT_SCOPE)

  # The one setting in which the libraries' copies of base differ: speech drops INFO lines.
  if(path MATCHES "^vocalis")
    add_compile_definitions(LOWEST_LOGGED_SEVERITY=1)
  endif()

  _own_files(sources ${folder} *.cc)
  foreach(file IN LISTS ARG_EXCLUDE ARG_SAMPLE_WRITER)
    list(REMOVE_ITEM sources ${folder}/${file})
  endforeach()
  _own_files(schemas ${folder} *.proto)
  if(schemas)
    _compile_schemas(sources ${schemas})
    list(APPEND ARG_LIBS dep::protobuf)
    if(ARG_FATAL_SELF_MERGE)
      list(APPEND ARG_DEPS base)
    endif()
  endif()

  if(sources)
    add_library(${module} OBJECT ${sources})
    target_compile_options(${module} PRIVATE ${MODULE_OPTIONS})
    _use_fuzz_coverage(${module})
    target_link_libraries(${module} PUBLIC ${ARG_DEPS} ${ARG_LIBS})
  else()
    add_library(${module} INTERFACE)
    target_link_libraries(${module} INTERFACE ${ARG_DEPS} ${ARG_LIBS})
  endif()
  set_target_properties(${module} PROPERTIES MODULE_DEPS "${ARG_DEPS}")
  set_property(GLOBAL APPEND PROPERTY MODULES ${module})

  _add_module_test()
  # A cross build holds the libraries and the C++ tests; the sample data is the host build's.
  if(NOT SANITIZERS AND NOT CMAKE_CROSSCOMPILING)
    _add_module_benchmarks()
    _add_sample_writer()
  endif()
endfunction()

# Adds every folder below the given ones that has a CMakeLists.txt.
function(add_modules_under)
  list(TRANSFORM ARGN APPEND /CMakeLists.txt OUTPUT_VARIABLE patterns)
  file(GLOB_RECURSE lists CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR} ${patterns})
  list(TRANSFORM lists REPLACE "/CMakeLists.txt$" "" OUTPUT_VARIABLE folders)
  foreach(folder IN LISTS folders)
    add_subdirectory(${folder})
  endforeach()
endfunction()

# add_jni_library(<name> FOLDER <folder>): a shared library of all modules below the folder, which
# exports only what the folder's exports.map lists. A cross build tests that it exports what the
# host build's library (under HOST_BUILD) does.
function(add_jni_library name)
  cmake_parse_arguments(ARG "" "FOLDER" "" ${ARGN})
  _modules_under(modules ${ARG_FOLDER})
  set(exports ${PROJECT_SOURCE_DIR}/${ARG_FOLDER}/exports.map)
  add_library(${name} SHARED)
  target_link_options(${name} PRIVATE LINKER:--version-script=${exports} LINKER:--no-undefined)
  set_target_properties(${name} PROPERTIES LINK_DEPENDS ${exports})
  use_modules(${name} ${modules})
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME exports_${name} COMMAND ${PROJECT_SOURCE_DIR}/cmake/compare-exports.sh
      ${HOST_BUILD}/lib/lib${name}.so $<TARGET_FILE:${name}>)
    set_tests_properties(exports_${name} PROPERTIES LABELS "exports")
  endif()
endfunction()

# add_library_test(<name> FOLDER <folder> [TEST_SHARDS <count>]): the test program <name>_test of
# the files under tests/<name>/library, linked with every module below the folder as
# add_jni_library links them, for what only the whole library shows. It is built in the sanitizer
# builds too.
function(add_library_test name)
  cmake_parse_arguments(ARG "" "FOLDER;TEST_SHARDS" "" ${ARGN})
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${name}/library/*.cc)
  _modules_under(modules ${ARG_FOLDER})
  add_executable(${name}_test ${tests})
  target_compile_options(${name}_test PRIVATE ${TEST_OPTIMIZATION})
  target_link_libraries(${name}_test PRIVATE dep::gtest)
  _precompile_test_headers(${name}_test)
  use_modules(${name}_test ${modules} tests_support_messages)
  _add_test_program(${name} ${name}_test "${name};library" "${ARG_TEST_SHARDS}")
endfunction()

# Runs the test program as the ctest test `name`, or, given a count of shards above 1, as the tests
# `name`/1 to `name`/<count>, each running its share of the program's tests, so that ctest can
# spread a long program over several cores. ctest starts these before the others. A cross build
# runs the program through a script that starts the emulator, so that a death test, which starts
# its program again as argv[0], starts the script.
function(_add_test_program name program labels shards)
  set(command ${program})
  if(CMAKE_CROSSCOMPILING)
    set(command ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${program}.emulated)
    list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator)
    file(GENERATE OUTPUT ${command}
      CONTENT "#!/bin/sh\nexec ${emulator} -0 \"$0\" '$<TARGET_FILE:${program}>' \"$@\"\n"
      FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    set_property(GLOBAL APPEND PROPERTY EMULATED_PROGRAMS $<TARGET_FILE:${program}>)
  endif()
  if(NOT shards OR shards LESS 2)
    _add_test_run(${name} ${command} "${labels}")
    return()
  endif()
  foreach(index RANGE 1 ${shards})
    _add_test_run(${name}/${index} ${command} "${labels}")
    math(EXPR shard "${index} - 1")
    set_property(TEST ${name}/${index} APPEND PROPERTY ENVIRONMENT
      GTEST_TOTAL_SHARDS=${shards} GTEST_SHARD_INDEX=${shard})
    set_tests_properties(${name}/${index} PROPERTIES COST 1000)
  endforeach()
endfunction()

function(_add_test_run name command labels)
  add_test(NAME ${name} COMMAND ${command} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES LABELS "${labels}" TIMEOUT 1200)
  if(CMAKE_CROSSCOMPILING)
    # Emulation runs the tests 10 to 20 times slower than the host. Mesa's llvmpipe samples
    # textures wrongly under emulation; the reference rasteriser does not.
    set_tests_properties(${name} PROPERTIES TIMEOUT 3600)
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT GALLIUM_DRIVER=softpipe)
  elseif(SANITIZERS MATCHES "thread")
    # The thread sanitizer runs our code 5 to 15 times slower than the release build does.
    set_tests_properties(${name} PROPERTIES TIMEOUT 3600)
  endif()
  _use_sanitizer_options(${name})
endfunction()

# A cross build checks that the test programs load the sysroot's libraries under the emulator,
# and none of the host's.
function(add_emulated_libraries_test)
  get_property(programs GLOBAL PROPERTY EMULATED_PROGRAMS)
  add_test(NAME emulated_libraries COMMAND ${PROJECT_SOURCE_DIR}/cmake/check-emulated-libraries.sh
    ${CMAKE_SYSROOT} ${PROJECT_BINARY_DIR} ${CMAKE_CROSSCOMPILING_EMULATOR} -- ${programs})
  set_tests_properties(emulated_libraries PROPERTIES LABELS "emulator" TIMEOUT 1200)
endfunction()

# Gives a test what the sanitizer of this build needs to know of the libraries it cannot see into.
function(_use_sanitizer_options test)
  if(SANITIZERS MATCHES "thread")
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
      TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/tsan-suppressions.txt)
  endif()
endfunction()

# The modules below `folder` of the source tree, or base alone where it has none.
function(_modules_under result folder)
  cmake_path(GET folder FILENAME prefix)
  get_property(modules GLOBAL PROPERTY MODULES)
  list(FILTER modules INCLUDE REGEX "^${prefix}(_|$)")
  if(NOT modules)
    set(modules base)
  endif()
  set(${result} ${modules} PARENT_SCOPE)
endfunction()

# Links a program or shared library with the given modules and all that they depend on.
function(use_modules target)
  set_property(TARGET ${target} APPEND PROPERTY MODULE_DEPS ${ARGN})
  set_property(GLOBAL APPEND PROPERTY MODULE_USERS ${target})
endfunction()

# Carries out use_modules(), once all modules are known. CMake itself links only the objects of
# direct dependencies.
function(link_modules)
  get_property(users GLOBAL PROPERTY MODULE_USERS)
  foreach(user IN LISTS users)
    get_property(pending TARGET ${user} PROPERTY MODULE_DEPS)
    set(reached "")
    while(pending)
      list(POP_FRONT pending module)
      if(NOT module IN_LIST reached)
        list(APPEND reached ${module})
        get_property(deps TARGET ${module} PROPERTY MODULE_DEPS)
        list(APPEND pending ${deps})
      endif()
    endwhile()
    target_link_libraries(${user} PRIVATE ${reached})
    get_property(precompiled TARGET ${user} PROPERTY USES_TEST_HEADERS)
    if(precompiled)
      _reuse_test_headers(${user} "${reached}")
    endif()
  endforeach()
endfunction()

# The headers that most test files include, gtest's and gmock's above all: reading them takes
# longer than compiling many a test file. They are precompiled once for each set of flags that test
# programs compile with, and each program reuses the set of its own flags. Only headers whose
# meaning does not depend on what a file defines before them belong here.
set(TEST_HEADERS <gmock/gmock.h> <gtest/gtest.h> <algorithm> <cmath> <complex> <filesystem>
  <fstream> <functional> <memory> <numeric> <random> <string> <vector>)

# Lets the test program `program` compile with the precompiled test headers.
function(_precompile_test_headers program)
  set_property(TARGET ${program} PROPERTY USES_TEST_HEADERS ON)
endfunction()

# Gives the program the precompiled headers of a program that compiles with the same flags as it
# does: its own options and definitions, and those that its modules and libraries pass on. GCC
# would silently read the headers anew where they differ, clang reject them.
function(_reuse_test_headers program modules)
  get_property(options TARGET ${program} PROPERTY COMPILE_OPTIONS)
  get_property(folder TARGET ${program} PROPERTY SOURCE_DIR)
  get_property(definitions DIRECTORY ${folder} PROPERTY COMPILE_DEFINITIONS)
  get_property(own TARGET ${program} PROPERTY COMPILE_DEFINITIONS)
  list(APPEND definitions ${own})
  get_property(libraries TARGET ${program} PROPERTY LINK_LIBRARIES)
  foreach(module IN LISTS modules)
    get_property(type TARGET ${module} PROPERTY TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_property(passed TARGET ${module} PROPERTY INTERFACE_LINK_LIBRARIES)
    else()
      get_property(passed TARGET ${module} PROPERTY LINK_LIBRARIES)
    endif()
    list(APPEND libraries ${passed})
  endforeach()
  list(APPEND libraries ${modules})
  list(REMOVE_DUPLICATES libraries)
  foreach(library IN LISTS libraries)
    if(TARGET ${library})
      get_property(passed TARGET ${library} PROPERTY INTERFACE_COMPILE_OPTIONS)
      list(APPEND options ${passed})
      get_property(passed TARGET ${library} PROPERTY INTERFACE_COMPILE_DEFINITIONS)
      list(APPEND definitions ${passed})
    endif()
  endforeach()

  string(MD5 key "${options}|${definitions}")
  get_property(owner GLOBAL PROPERTY TEST_HEADERS_${key})
  if(NOT owner)
    get_property(count GLOBAL PROPERTY TEST_HEADER_SETS)
    math(EXPR count "${count} + 1")
    set_property(GLOBAL PROPERTY TEST_HEADER_SETS ${count})
    set(owner test_headers_${count})
    set_property(GLOBAL PROPERTY TEST_HEADERS_${key} ${owner})
    set(source ${GENERATED_DIR}/test_headers.cc)
    file(CONFIGURE OUTPUT ${source} CONTENT "// Compiled only for the precompiled headers of its target.\n")
    # Its code is positioned as a program's, not as a library's.
    add_library(${owner} OBJECT EXCLUDE_FROM_ALL ${source})
    set_target_properties(${owner} PROPERTIES POSITION_INDEPENDENT_CODE OFF
      COMPILE_OPTIONS "${CMAKE_CXX_COMPILE_OPTIONS_PIE};${options}"
      COMPILE_DEFINITIONS "${definitions}")
    target_link_libraries(${owner} PRIVATE dep::gtest)
    target_precompile_headers(${owner} PRIVATE ${TEST_HEADERS})
    if(CCACHE)
      set_target_properties(${owner} PROPERTIES CXX_COMPILER_LAUNCHER
        "${PROJECT_SOURCE_DIR}/cmake/precompile-headers.sh;${PROJECT_SOURCE_DIR}")
    endif()
  endif()
  target_precompile_headers(${program} REUSE_FROM ${owner})
endfunction()

# The files below `root` that belong to the current module and not to one nested in it.
function(_own_files result root pattern)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${root} ${root}/${pattern})
  file(GLOB_RECURSE nested RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} */CMakeLists.txt)
  list(FILTER nested INCLUDE REGEX "/")
  list(TRANSFORM nested REPLACE "CMakeLists.txt$" "")
  foreach(subfolder IN LISTS nested)
    list(FILTER files EXCLUDE REGEX "^${subfolder}")
  endforeach()
  list(TRANSFORM files PREPEND ${root}/)
  set(${result} ${files} PARENT_SCOPE)
endfunction()

# Runs protoc over the given schemas and appends the generated files to the list `result`. Reads
# ARG_FATAL_SELF_MERGE, ARG_SELF_MERGE_CONDITION and ARG_NARROW_ENUM_UNKNOWNS of add_module().
function(_compile_schemas result)
  set(generated "")
  foreach(schema IN LISTS ARGN)
    file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR}/src ${schema})
    string(REGEX REPLACE "\\.proto$" ".pb" stem ${GENERATED_DIR}/${name})
    cmake_path(GET schema FILENAME schema_file)
    set(merge_checks "")
    if("ALL" IN_LIST ARG_FATAL_SELF_MERGE OR schema_file IN_LIST ARG_FATAL_SELF_MERGE)
      set(script ${PROJECT_SOURCE_DIR}/cmake/insert_merge_checks.cmake)
      string(REGEX REPLACE "\\.proto$" ".pb.cc" source ${name})
      set(merge_checks COMMAND ${CMAKE_COMMAND} -DFILE=${stem}.cc -DSOURCE=${source}
        "-DCONDITION=${ARG_SELF_MERGE_CONDITION}" -P ${script})
    endif()
    set(narrowing "")
    set(narrow_script "")
    if(ARG_NARROW_ENUM_UNKNOWNS)
      set(narrow_script ${PROJECT_SOURCE_DIR}/cmake/narrow_enum_unknowns.cmake)
      set(narrowing COMMAND ${CMAKE_COMMAND} -DFILE=${stem}.cc -P ${narrow_script})
    endif()
    add_custom_command(OUTPUT ${stem}.cc ${stem}.h
      COMMAND ${PROTOC} -I${PROJECT_SOURCE_DIR}/src --cpp_out=${GENERATED_DIR}
        --dependency_out=${stem}.d ${schema}
      ${merge_checks} ${narrowing}
      DEPENDS ${schema} ${script} ${narrow_script} DEPFILE ${stem}.d COMMENT "Generating messages of ${name}"
      VERBATIM)
    unset(script)
    list(APPEND generated ${stem}.cc ${stem}.h)
  endforeach()
  set_source_files_properties(${generated} PROPERTIES COMPILE_OPTIONS "-w;${LIGHT_OPTIMIZATION}")
  set(${result} ${${result}} ${generated} PARENT_SCOPE)
endfunction()

# The steps of add_module(), which read its variables.

function(_use_fuzz_coverage module)
  file(RELATIVE_PATH source_path ${PROJECT_SOURCE_DIR} ${folder})
  if(NOT FUZZ_COVERAGE OR NOT source_path MATCHES "^src/")
    return()
  endif()
  foreach(uncovered IN LISTS FUZZ_UNCOVERED)
    if(source_path STREQUAL uncovered OR source_path MATCHES "^${uncovered}/")
      return()
    endif()
  endforeach()
  target_compile_options(${module} PRIVATE ${FUZZ_COVERAGE})
endfunction()

function(_add_module_test)
  _own_files(tests ${PROJECT_SOURCE_DIR}/tests/${path} *.cc)
  if(NOT tests)
    return()
  endif()
  add_executable(${module}_test ${tests})
  target_compile_options(${module}_test PRIVATE ${TEST_OPTIMIZATION})
  target_link_libraries(${module}_test PRIVATE dep::gtest ${ARG_TEST_LIBS})
  _precompile_test_headers(${module}_test)
  use_modules(${module}_test ${module} ${ARG_TEST_DEPS})
  string(REPLACE "/" ";" labels ${path})
  _add_test_program(${module} ${module}_test "${labels}" "${ARG_TEST_SHARDS}")
  # The programs that write the sample voices' English front end read its grammar archives as the
  # tests english_grammars_plain and english_grammars_compact wrote them (samples/vocalis/english).
  # Building such a program builds the writer too, so that the archives a test run reads are built
  # from the same rules as the program, even where only the program was named to the build.
  if(ARG_TEST_DEPS MATCHES "(^|;)samples_vocalis_(english|hmm_voice|lstm_voice)(;|$)")
    add_dependencies(${module}_test write_english_grammars)
    set(runs ${module})
    if(ARG_TEST_SHARDS GREATER 1)
      set(runs "")
      foreach(index RANGE 1 ${ARG_TEST_SHARDS})
        list(APPEND runs ${module}/${index})
      endforeach()
    endif()
    set_tests_properties(${runs} PROPERTIES FIXTURES_REQUIRED english_grammars)
    set_property(TEST ${runs} APPEND PROPERTY ENVIRONMENT STORED_ENGLISH_GRAMMARS=${ENGLISH_GRAMMARS})
  endif()
endfunction()

function(_add_module_benchmarks)
  _own_files(benchmarks ${PROJECT_SOURCE_DIR}/bench/${path} *.cc)
  foreach(file IN LISTS ARG_BENCH_EXCLUDE)
    list(REMOVE_ITEM benchmarks ${PROJECT_SOURCE_DIR}/bench/${path}/${file})
  endforeach()
  foreach(source IN LISTS benchmarks)
    cmake_path(GET source STEM stem)
    set(program bench_${module}_${stem})
    add_executable(${program} ${source})
    target_link_libraries(${program} PRIVATE ${ARG_TEST_LIBS} ${ARG_BENCH_LIBS})
    use_modules(${program} ${module} bench_support ${ARG_TEST_DEPS} ${ARG_BENCH_DEPS})
    add_dependencies(benchmarks ${program})
  endforeach()
endfunction()

function(_add_sample_writer)
  if(NOT ARG_SAMPLE_WRITER)
    return()
  endif()
  add_executable(${module}_writer ${ARG_SAMPLE_WRITER})
  use_modules(${module}_writer ${module})
  add_custom_command(OUTPUT written.stamp
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/samples
    COMMAND ${module}_writer ${PROJECT_BINARY_DIR}/samples
    COMMAND ${CMAKE_COMMAND} -E touch written.stamp
    DEPENDS ${module}_writer COMMENT "Writing the sample data of ${path}")
  add_custom_target(${module}_data ALL DEPENDS written.stamp)
  set_property(GLOBAL APPEND PROPERTY SAMPLE_DATA ${module}_data)
endfunction()
