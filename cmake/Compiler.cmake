# Compiler and linker settings shared by every target.

set(SANITIZERS "" CACHE STRING "Comma-separated sanitizers; empty for the release build")

# Not C++20: protoc emits an accessor named `concept`.
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)

# Results must not depend on whether the processor can fuse a multiply and an add.
add_compile_options(-ffp-contract=off -fno-math-errno -fno-semantic-interposition -pipe)
add_compile_options(-Wall -Wextra -Werror
  -Wno-unused-parameter -Wno-sign-compare -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 raises these falsely inside the standard containers; the sanitizers cover them.
  add_compile_options(-Wno-array-bounds -Wno-maybe-uninitialized -Wno-restrict
    -Wno-stringop-overflow)
else()
  # A stage's Init(resources) hides the base's Init() on purpose, as an image's copy(section)
  # hides the object's copy(object): callers name the class whose form they want.
  add_compile_options(-Wno-overloaded-virtual)
endif()

# LIGHT_OPTIMIZATION is for code whose compile time matters more than its speed. The test programs
# take TEST_OPTIMIZATION, the same unless set. The clang and ARM builds set -O0, which takes a fifth
# to two fifths off the time they spend compiling them, and their tests run no slower, under
# emulation too: the libraries keep -O2, clang's warnings come from its front end, and the release
# build still compiles the tests optimised.
set(TEST_OPTIMIZATION "" CACHE STRING
  "Optimisation of the test programs; empty for that of the code whose speed matters little")
if(SANITIZERS)
  add_compile_options(-O1 -g1 -fsanitize=${SANITIZERS} -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${SANITIZERS})
  # Every test program links the whole of each module that it uses, and under the sanitizers the
  # programs come to many times the release build's size: their line tables are compressed. (The
  # linker's collection of unused sections would save a quarter more, but mold 1.10 then places an
  # empty thread-local segment where the loader cannot protect it, and a program fails to start.)
  add_compile_options(-gz)
  add_link_options(-gz)
  set(LIGHT_OPTIMIZATION -O0)
  # With the undefined-behaviour checks in, clang finds even a one-line accessor too costly to
  # inline, and a pixel loop that calls one runs ten times slower than under GCC's sanitizers. The
  # modules get a larger inlining budget (MODULE_OPTIONS, which add_module() applies); the test
  # programs, built unoptimised, have no use for it.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(MODULE_OPTIONS "SHELL:-mllvm -inline-threshold=2000")
  endif()
else()
  add_compile_options(-O2)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-fvect-cost-model=dynamic)
  endif()
  add_compile_definitions(NDEBUG)
  set(LIGHT_OPTIMIZATION -O1)
endif()
if(NOT TEST_OPTIMIZATION)
  set(TEST_OPTIMIZATION ${LIGHT_OPTIMIZATION})
endif()

# A cross compiler may not take the host's linker.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=mold LINKER_TAKES_MOLD)
if(LINKER_TAKES_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

# With paths made relative to the checkout, all work trees share one cache. The cache keeps its
# check on header times: a header that changes while a file compiles (a rebase in another work
# tree) must not be stored as the object's source, or every tree would link the stale object.
# Objects compiled with precompiled headers are cached too: no source file uses __DATE__ or
# __TIME__, the headers are included only from the command line, and the cache knows them by the
# checksum that cmake/precompile-headers.sh writes.
find_program(CCACHE ccache)
if(CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1
    CCACHE_DEPEND=1 CCACHE_SLOPPINESS=pch_defines,time_macros CCACHE_PCH_EXTSUM=1
    ${CCACHE})
endif()
# clang takes its precompiled headers without the header itself, whose path in the build folder
# would make each tree's objects differ for the cache.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(CMAKE_CXX_COMPILE_OPTIONS_USE_PCH -Xclang -include-pch -Xclang <PCH_FILE>)
endif()

set(GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${GENERATED_DIR})
include_directories(${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
include_directories(SYSTEM ${GENERATED_DIR})
