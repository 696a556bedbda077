// A script operator parses its formula on every call; this is what that costs against the same
// formula compiled.
#include <cmath>

#include "bench/support/ratio.h"
#include "pictor/face_toolkit/vop/script_scl_op.h"

namespace {

constexpr int kCalls = 200000;
constexpr const char* kFormula = "max(0, 1 - x*x/4) * exp(-abs(x)) + 0.5";

float Compiled(float x) {
  const double value = std::max(0.0, 1 - double{x} * x / 4) * std::exp(-std::fabs(double{x})) + 0.5;
  return static_cast<float>(value);
}

}  // namespace

int main() {
  const pictor::vop_ScriptSclOp script(kFormula);
  float sum = 0;
  const double scripted = bench::Seconds([&] {
    for (int i = 0; i < kCalls; ++i) sum += script.map(i * 1e-5f);
    bench::KeepAlive(sum);
  });
  const double compiled = bench::Seconds([&] {
    for (int i = 0; i < kCalls; ++i) sum += Compiled(i * 1e-5f);
    bench::KeepAlive(sum);
  });
  bench::PrintRatio("script operator / the formula compiled", scripted, compiled);
}
