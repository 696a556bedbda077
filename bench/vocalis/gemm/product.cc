// The 8-bit product against Eigen's float product, on one thread.

#include <Eigen/Core>
#include <vector>

#include "bench/support/ratio.h"
#include "vocalis/gemm/eight_bit_int_gemm.h"

int main() {
  using namespace vennick::eight_bit_int_gemm;
  constexpr int kSide = 512;
  SetMaxNumThreads(1);

  const std::vector<uint8_t> a(kSide * kSide, 200), b(kSide * kSide, 31);
  std::vector<uint8_t> c(kSide * kSide);
  const double ours = bench::Seconds([&] {
    EightBitIntGemm(false, false, false, kSide, kSide, kSide, a.data(), -128, kSide, b.data(), -128,
                    kSide, c.data(), 0, 1, 21, kSide, BitDepthSetting::L8R8);
  });

  const Eigen::MatrixXf x = Eigen::MatrixXf::Random(kSide, kSide);
  Eigen::MatrixXf y(kSide, kSide);
  const double theirs = bench::Seconds([&] {
    y.noalias() = x * x;
    bench::KeepAlive(y);
  });
  bench::PrintRatio("8-bit product at 512^3 / Eigen's float product", ours, theirs, "<= 1");
}
