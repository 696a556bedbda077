// A convolution layer the size of a landmark network's middle layer (32 x 32 pixels of 8 channels,
// 16 kernels of 3 x 3): the 8-bit twin against the float layer that it was converted from.

#include <random>

#include "bench/support/ratio.h"
#include "pictor/face_toolkit/ebs/collections/object_stack.h"
#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/vin/conv_layers.h"
#include "pictor/face_toolkit/vin/int8_conv_layers.h"

namespace pictor {
namespace {

constexpr int32_t kSide = 32;
constexpr int32_t kChannels = 8;
constexpr int32_t kKernels = 16;
constexpr int32_t kKernelSide = 3;
constexpr int32_t kPasses = 20;

void Run() {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> value(-1, 1);
  vin_BundledConvLayer layer;
  auto& g = layer.geometryE;
  g.fBundle = kChannels;
  g.rBundle = kKernels;
  g.kernelSize = vin_ImageSize(kKernelSide, kKernelSide);
  g.rSize = vin_ImageSize(kSide - kKernelSide + 1, kSide - kKernelSide + 1);
  layer.weightsE.size(kKernels);
  for (vin_Image& kernel : layer.weightsE) {
    kernel.init(kKernelSide * kChannels, kKernelSide, 0);
    for (int32_t i = 0; i < kernel.size(); ++i) kernel.data()[i] = value(random) / 16;
  }
  vin_Image input(kSide * kChannels, kSide, 0);
  for (int32_t i = 0; i < input.size(); ++i) input.data()[i] = value(random);
  vin_Image output(g.rSize.w * kKernels, g.rSize.h, 0);

  const ebs_ObjectRef converted = layer.convertToInt8();
  const auto& twin = converted.object<vin_BundledConvInt8Layer>();
  vin_Int8Image codes;
  codes.fromFloat(input, -7);
  vin_Int8Image result;
  result.init(output.width(), output.height(), 0, 0);
  ebs_ObjectStack stack;

  const double floatTime = bench::Seconds([&] {
    for (int32_t i = 0; i < kPasses; ++i) layer.fwdMap(input, output);
    bench::KeepAlive(output.data()[0]);
  });
  const double int8Time = bench::Seconds([&] {
    for (int32_t i = 0; i < kPasses; ++i) twin.fwdMap(codes, result, stack);
    bench::KeepAlive(result[0]);
  });
  bench::PrintRatio("8-bit convolution / float convolution", int8Time, floatTime, "<= 1");
  std::printf("8-bit passes per second: %.0f\n", kPasses / int8Time);
}

}  // namespace
}  // namespace pictor

int main() {
  pictor::ebs_initToolkit();
  pictor::Run();
  return 0;
}
