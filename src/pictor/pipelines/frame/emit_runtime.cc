// A build-time program. libHalide does not export its runtime, so this writes it as an object file.
#include <Halide.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OBJECT_FILE\n", argv[0]);
    return 2;
  }
  // The host's architecture without its optional instructions, so the library runs on other hosts.
  const Halide::Target host = Halide::get_host_target();
  Halide::compile_standalone_runtime(argv[1], Halide::Target(host.os, host.arch, host.bits));
  return 0;
}
