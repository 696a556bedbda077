// A build-time program. libHalide does not export its runtime, so this writes it as an object file.
#include <Halide.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s OBJECT_FILE host|TARGET\n", argv[0]);
    return 2;
  }
  Halide::Target target;
  if (std::strcmp(argv[2], "host") == 0) {
    // The host's architecture without its optional instructions, so the library runs on other
    // hosts.
    const Halide::Target host = Halide::get_host_target();
    target = Halide::Target(host.os, host.arch, host.bits);
  } else if (Halide::Target::validate_target_string(argv[2])) {
    target = Halide::Target(argv[2]);
  } else {
    std::fprintf(stderr, "%s: not a Halide target: %s\n", argv[0], argv[2]);
    return 2;
  }
  Halide::compile_standalone_runtime(argv[1], target);
  return 0;
}
