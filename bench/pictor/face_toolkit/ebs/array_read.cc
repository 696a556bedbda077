// Reading a large float array from a binary stream should cost little more than copying its bytes.
#include <cstring>
#include <vector>

#include "bench/support/ratio.h"
#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "tests/support/face_toolkit/streams.h"

int main() {
  pictor::ebs_initToolkit();
  constexpr int32_t kFloats = 4 << 20;
  const std::string stored = test_support::BinaryOf(pictor::ebs_FloatArr(kFloats));

  pictor::ebs_FloatArr values;
  const double reading = bench::Seconds([&] {
    pictor::esm_InMemStream in(stored);
    values.read(in);
    bench::KeepAlive(values);
  });

  std::vector<char> copy(stored.size());
  const double copying = bench::Seconds([&] {
    std::memcpy(copy.data(), stored.data(), stored.size());
    bench::KeepAlive(copy);
  });
  bench::PrintRatio("binary read of 4M floats / memcpy", reading, copying, "<= 3");
}
