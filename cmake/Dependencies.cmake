# The installed libraries, each as a target dep::<name>. packages.txt lists their packages.

# add_dependency(<name> [HOST] [OPTIONAL] [HEADER <file> [UNDER <include subfolder>]]
#                [LIBRARIES <name>...])
#
# A cross build finds headers and libraries in its sysroot; HOST headers are the build machine's,
# for what has no package of the target's. An OPTIONAL dependency that is not found has no target,
# and what uses it asks for one with if(TARGET dep::<name>).
function(add_dependency name)
  cmake_parse_arguments(ARG "HOST;OPTIONAL" "HEADER;UNDER" "LIBRARIES" ${ARGN})
  set(where "")
  if(ARG_HOST)
    set(where NO_CMAKE_FIND_ROOT_PATH)
  endif()
  set(required REQUIRED)
  if(ARG_OPTIONAL)
    set(required "")
  endif()
  set(found "")
  if(ARG_HEADER)
    find_path(${name}_INCLUDE_DIR ${ARG_HEADER} PATH_SUFFIXES ${ARG_UNDER} ${where} ${required})
    list(APPEND found ${name}_INCLUDE_DIR)
  endif()
  foreach(library IN LISTS ARG_LIBRARIES)
    find_library(${library}_LIBRARY ${library} ${required})
    list(APPEND found ${library}_LIBRARY)
  endforeach()
  foreach(variable IN LISTS found)
    if(NOT ${variable})
      return()
    endif()
  endforeach()

  add_library(dep::${name} INTERFACE IMPORTED GLOBAL)
  if(ARG_HEADER)
    target_include_directories(dep::${name} INTERFACE ${${name}_INCLUDE_DIR})
  endif()
  foreach(library IN LISTS ARG_LIBRARIES)
    target_link_libraries(dep::${name} INTERFACE ${${library}_LIBRARY})
  endforeach()
endfunction()

add_dependency(egl LIBRARIES EGL)
add_dependency(eigen HEADER Eigen/Core UNDER eigen3)
add_dependency(exempi HEADER exempi/xmp.h UNDER exempi-2.0 LIBRARIES exempi)
add_dependency(gif LIBRARIES gif)
# Another simplex solver, the yardstick of the solver's benchmark only, which is left out without it.
# Its exact simplex computes with GMP, whose memory the tests look after when GLPK fails.
add_dependency(glpk OPTIONAL HEADER glpk.h LIBRARIES glpk gmp)
add_dependency(gles LIBRARIES GLESv2)
add_dependency(gtest LIBRARIES gmock gtest_main gtest)
# The Halide compiler runs on the build machine alone; its runtime header has no armhf package, and
# declares nothing that depends on the target.
if(NOT CMAKE_CROSSCOMPILING)
  add_dependency(halide_compiler LIBRARIES Halide14)
endif()
add_dependency(halide_headers HOST HEADER HalideRuntime.h UNDER halide14)
add_dependency(jpeg LIBRARIES jpeg)
add_dependency(json HEADER nlohmann/json.hpp)
add_dependency(marisa LIBRARIES marisa)
add_dependency(opencv HEADER opencv2/core.hpp UNDER opencv4
  LIBRARIES opencv_video opencv_imgproc opencv_core)
# The trained cascade's own detector and the photo decoders, for the face tests and benchmark only.
add_dependency(opencv_objdetect LIBRARIES opencv_objdetect opencv_imgcodecs)
add_dependency(png LIBRARIES png z)
add_dependency(protobuf LIBRARIES protobuf)
add_dependency(re2 LIBRARIES re2)
add_dependency(speex LIBRARIES speex)

# The thread sanitizer cannot see the barriers of an OpenMP runtime that was not built with it, and
# would take every parallel loop for a race; in its build the loops run on the calling thread.
add_dependency(openmp)
if(SANITIZERS MATCHES "thread")
  target_compile_options(dep::openmp INTERFACE -Wno-unknown-pragmas)
else()
  target_compile_options(dep::openmp INTERFACE -fopenmp)
  target_link_options(dep::openmp INTERFACE -fopenmp)
endif()

find_program(PROTOC protoc REQUIRED)

# Pinned, because a machine may well hold a newer JDK too.
file(GLOB jdk_candidates /usr/lib/jvm/java-17-openjdk-*)
# The JNI headers are the same on every Linux target.
find_path(JDK_HOME include/jni.h PATHS ${jdk_candidates} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
  REQUIRED)
add_dependency(jni)
target_include_directories(dep::jni INTERFACE ${JDK_HOME}/include ${JDK_HOME}/include/linux)
