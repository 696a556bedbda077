# Cross-compiles for 32-bit ARM (ARMv7-A, Thumb-2, NEON, hard float) with clang, the compiler of
# Android's toolchain, against the armhf sysroot that cmake/armhf-sysroot.sh unpacks, and runs what
# the build made under user-mode emulation. The C++ runtime, the C runtime's start files and libgcc
# are the sysroot's, where clang finds them through its GCC installation.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7-a)
set(CMAKE_SYSROOT ${CMAKE_CURRENT_LIST_DIR}/../build/sysroot-armhf/root)
cmake_path(NORMAL_PATH CMAKE_SYSROOT)

set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET arm-linux-gnueabihf)
set(CMAKE_CXX_FLAGS_INIT "-march=armv7-a -mthumb -mfpu=neon -mfloat-abi=hard")
# The linker is named here, not left to the compiler: the host's own linker cannot link for ARM,
# and CMake links its test program before the project sets anything. mold links for every target.
# clang's own library folder, which it searches too, holds the host's OpenMP runtime: the
# sysroot's must come first. Nor may a library look for the runtime at run time in that folder of
# the build machine; the target's loader finds it where it keeps its libraries.
set(link_flags "-fuse-ld=mold -L${CMAKE_SYSROOT}/usr/lib/llvm-14/lib -fno-openmp-implicit-rpath")
set(CMAKE_EXE_LINKER_FLAGS_INIT ${link_flags})
set(CMAKE_SHARED_LINKER_FLAGS_INIT ${link_flags})

# The emulator opens a program's absolute paths in the sysroot first (the loader, its cache, which
# cmake/armhf-sysroot.sh writes, and Mesa's drivers), but asks the host whether a folder exists: the
# loader would strike its own library folders off as missing. It is given them by their paths on
# the host, where both answers agree, so that it loads the sysroot's libraries and no host's.
# A few of Debian's armhf libraries (GDAL's formats, through OpenCV) keep to /usr/lib.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm-static -L ${CMAKE_SYSROOT} -E
  LD_LIBRARY_PATH=${CMAKE_SYSROOT}/lib/arm-linux-gnueabihf:${CMAKE_SYSROOT}/usr/lib/arm-linux-gnueabihf:${CMAKE_SYSROOT}/usr/lib)

# Programs come from the host; headers and libraries from the sysroot.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
