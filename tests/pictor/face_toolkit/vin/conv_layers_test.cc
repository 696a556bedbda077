// The weight layers, float and 8-bit, against naive convolutions written from their definitions;
// the 8-bit ones within their quantisation error; and the refusal of sizes that do not fit.
#include "pictor/face_toolkit/vin/conv_layers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "pictor/face_toolkit/ebs/collections/object_stack.h"
#include "pictor/face_toolkit/vin/int8_conv_layers.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::Parse;
using test_support::TextOf;

vin_Image RandomImage(int32_t w, int32_t h, std::mt19937& random, float low = -1, float high = 1) {
  std::uniform_real_distribution<float> value(low, high);
  vin_Image image(w, h, 0);
  for (int32_t i = 0; i < image.size(); ++i) image.data()[i] = value(random);
  return image;
}

// An image of codes q / 128, so that its 8-bit form at exponent -7 is exact.
vin_Image RandomCodes(int32_t w, int32_t h, std::mt19937& random) {
  std::uniform_int_distribution<int> code(-128, 127);
  vin_Image image(w, h, 0);
  for (int32_t i = 0; i < image.size(); ++i) image.data()[i] = code(random) / 128.0f;
  return image;
}

vin_Int8Image Codes(const vin_Image& image) {
  vin_Int8Image codes;
  codes.fromFloat(image, -7);
  return codes;
}

// Kernel j's tap (kx, ky) on channel ch.
float Tap(const vin_Image& kernel, int32_t fb, int32_t kx, int32_t ky, int32_t ch) {
  return kernel.at(kx * fb + ch, ky);
}

// Input pixel (px, py) on channel ch.
float Pixel(const vin_Image& image, int32_t fb, int32_t px, int32_t py, int32_t ch) {
  return image.at(px * fb + ch, py);
}

struct ConvCase {
  int32_t fb, rb;
  vin_ImageSize kernel;
  ets_Int2DVec spacing, step;
  vin_ImageSize rSize;
  vin_Offset fOff, rOff;
};

vin_BundledConvLayer MakeConv(const ConvCase& c, std::mt19937& random) {
  vin_BundledConvLayer layer;
  layer.geometryE.fBundle = c.fb;
  layer.geometryE.rBundle = c.rb;
  layer.geometryE.kernelSize = c.kernel;
  layer.geometryE.kernelSpacing = c.spacing;
  layer.geometryE.step = c.step;
  layer.geometryE.rSize = c.rSize;
  layer.rAreaE = vin_ImageSize(c.rSize.w * c.rb, c.rSize.h);
  layer.weightsE.size(c.rb);
  for (vin_Image& kernel : layer.weightsE) {
    kernel = RandomImage(c.kernel.w * c.fb, c.kernel.h, random, -0.1f, 0.1f);
  }
  return layer;
}

const ConvCase kConvCases[] = {
    {1, 1, {3, 3}, {1, 1}, {1, 1}, {4, 3}, {0, 0}, {0, 0}},
    {2, 3, {2, 3}, {1, 1}, {2, 1}, {3, 2}, {2, 1}, {3, 1}},
    {3, 2, {3, 2}, {2, 3}, {1, 2}, {2, 2}, {0, 1}, {0, 0}},
    {4, 4, {2, 2}, {1, 1}, {1, 1}, {3, 3}, {4, 0}, {0, 2}},  // a patch of 16 values
};

TEST(ConvLayer, EqualsTheNaiveConvolution) {
  std::mt19937 random(11);
  for (const ConvCase& c : kConvCases) {
    const vin_BundledConvLayer layer = MakeConv(c, random);
    const vin_Image input = RandomImage(40, 12, random);
    vin_Image output(30, 6, 0);
    layer.fwdMap(c.fOff, c.rOff, input, output);
    for (int32_t i = 0; i < c.rSize.h; ++i) {
      for (int32_t col = 0; col < c.rSize.w; ++col) {
        for (int32_t j = 0; j < c.rb; ++j) {
          double sum = 0;
          for (int32_t ky = 0; ky < c.kernel.h; ++ky) {
            for (int32_t kx = 0; kx < c.kernel.w; ++kx) {
              for (int32_t ch = 0; ch < c.fb; ++ch) {
                const int32_t px = c.fOff.x / c.fb + col * c.step.x + kx * c.spacing.x;
                const int32_t py = c.fOff.y + i * c.step.y + ky * c.spacing.y;
                // fOff.x is in columns; the cases keep it a multiple of f bundle.
                sum += Tap(layer.weightsE[j], c.fb, kx, ky, ch) * Pixel(input, c.fb, px, py, ch);
              }
            }
          }
          EXPECT_NEAR(output.at(c.rOff.x + col * c.rb + j, c.rOff.y + i), sum, 1e-5)
              << "fb " << c.fb << " position " << col << "," << i << " kernel " << j;
        }
      }
    }
  }
}

TEST(ConvLayer, Int8TwinStaysWithinItsQuantisationError) {
  std::mt19937 random(12);
  for (const ConvCase& c : kConvCases) {
    const vin_BundledConvLayer layer = MakeConv(c, random);
    const vin_Image input = RandomCodes(40, 12, random);
    vin_Image expected(30, 6, 0);
    layer.fwdMap(c.fOff, c.rOff, input, expected);

    const ebs_ObjectRef converted = layer.convertToInt8();
    const auto& twin = converted.object<vin_BundledConvInt8Layer>();
    vin_Int8Image output;
    output.init(30, 6, 0, 0);
    ebs_ObjectStack stack;
    twin.fwdMap(c.fOff, c.rOff, Codes(input), output, stack);
    EXPECT_EQ(output.exp(), -6);
    EXPECT_EQ(stack.size(), 0);
    // Each kernel value is off by at most half its unit, and the result by half of 2^-6.
    const int64_t taps = c.kernel.w * c.kernel.h * c.fb;
    for (int32_t i = 0; i < c.rSize.h; ++i) {
      for (int32_t x = 0; x < c.rSize.w * c.rb; ++x) {
        const int32_t j = x % c.rb;
        const double bound =
            0.5 * std::ldexp(1.0, -6) + taps * 0.5 * std::ldexp(1.0, twin.weightsE[j].exp()) + 1e-6;
        const double real = output.row(c.rOff.y + i)[c.rOff.x + x] * std::ldexp(1.0, -6);
        EXPECT_NEAR(real, expected.at(c.rOff.x + x, c.rOff.y + i), bound);
      }
    }
  }
}

TEST(ConvLayer, OneByOneKernelsGiveTheirChannels) {
  vin_BundledConvLayer layer;
  layer.geometryE.fBundle = 1;
  layer.geometryE.rBundle = 2;
  layer.geometryE.kernelSize = vin_ImageSize(1, 1);
  layer.geometryE.rSize = vin_ImageSize(3, 1);
  layer.weightsE.size(2);
  layer.weightsE[0].init(1, 1, 2);
  layer.weightsE[1].init(1, 1, -1);
  vin_Image input(3, 1, 0);
  for (int32_t x = 0; x < 3; ++x) input.data()[x] = x + 1.0f;
  vin_Image output(6, 1, 0);
  layer.fwdMap(input, output);
  const float expected[] = {2, -1, 4, -2, 6, -3};
  for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(output.data()[x], expected[x]) << x;
}

TEST(ConvPoolLayer, TakesTheLargestConvolutionOfEachWindow) {
  std::mt19937 random(13);
  vin_BundledConvPoolFwdLayer layer;
  auto& g = layer.geometryE;
  g.fBundle = 2;
  g.rBundle = 2;
  g.kernelSize = vin_ImageSize(2, 2);
  g.convStep = ets_Int2DVec(2, 1);  // one pixel of two channels
  g.poolSize = vin_ImageSize(2, 2);
  g.poolSteps = vin_ImageSize(3, 2);
  layer.weightsE.size(2);
  layer.weightsE[0] = RandomImage(4, 2, random, -0.2f, 0.2f);
  // All products negative: the maxima must not stay at their start.
  layer.weightsE[1].init(4, 2, -0.5f);
  layer.rExpE = -4;  // sums down to -4 need codes of 2^-4
  // Positive codes q / 128, exact at exponent -7.
  std::uniform_int_distribution<int> code(13, 127);
  vin_Image input(16, 8, 0);
  for (int32_t i = 0; i < input.size(); ++i) input.data()[i] = code(random) / 128.0f;
  const vin_Offset fOff(2, 1);
  vin_Image output(6, 2, 0);
  layer.fwdMap(fOff, vin_Offset(0, 0), input, output);

  for (int32_t i = 0; i < 2; ++i) {
    for (int32_t window = 0; window < 3; ++window) {
      for (int32_t m = 0; m < 2; ++m) {
        double largest = -1e30;
        for (int32_t j = 0; j < 2; ++j) {
          for (int32_t k = 0; k < 2; ++k) {
            const int32_t x = fOff.x + 2 * 2 * window + 2 * k;
            const int32_t y = fOff.y + 2 * 1 * i + j;
            double sum = 0;
            for (int32_t ky = 0; ky < 2; ++ky) {
              for (int32_t kx = 0; kx < 4; ++kx) {
                sum += layer.weightsE[m].at(kx, ky) * input.at(x + kx, y + ky);
              }
            }
            largest = std::max(largest, sum);
          }
        }
        EXPECT_NEAR(output.at(window * 2 + m, i), largest, 1e-5) << window << " " << m;
        if (m == 1) {
          EXPECT_LT(output.at(window * 2 + m, i), 0);
        }
      }
    }
  }

  // The 8-bit twin keeps the least negative raw sum as well, within its quantisation error: half
  // a result unit, and half a kernel unit for each of the 8 taps of values below 1.
  const ebs_ObjectRef converted = layer.convertToInt8();
  const auto& twin = converted.object<vin_BundledConvPoolInt8Layer>();
  EXPECT_EQ(twin.fBundle(), 2);
  EXPECT_EQ(twin.rBundle(), 2);
  vin_Int8Image result;
  result.init(6, 2, 0, 0);
  ebs_ObjectStack stack;
  twin.fwdMap(fOff, vin_Offset(0, 0), Codes(input), result, stack);
  EXPECT_EQ(result.exp(), -4);
  for (int32_t i = 0; i < 2; ++i) {
    for (int32_t x = 0; x < 6; ++x) {
      const double bound =
          0.5 * std::ldexp(1.0, -4) + 8 * 0.5 * std::ldexp(1.0, twin.weightsE[x % 2].exp()) + 1e-6;
      EXPECT_NEAR(result.row(i)[x] * std::ldexp(1.0, -4), output.at(x, i), bound) << x << "," << i;
    }
    for (int32_t window = 0; window < 3; ++window) {
      EXPECT_LT(result.row(i)[window * 2 + 1], 0);
    }
  }
}

TEST(FullLayer, CorrelatesOneWeightImagePerOutput) {
  std::mt19937 random(14);
  vin_FullLayer layer;
  layer.fAreaE = vin_ImageSize(4, 2);
  layer.rAreaE = vin_ImageSize(2, 1);
  layer.weightsE.size(2);
  layer.weightsE[0] = RandomImage(4, 2, random);
  layer.weightsE[1] = RandomImage(4, 2, random);
  layer.gradientsE.size(1);
  const vin_Image input = RandomImage(6, 4, random);
  vin_Image output(3, 2, 0);
  layer.fwdMap(vin_Offset(1, 1), vin_Offset(1, 1), input, output);
  for (int32_t b = 0; b < 2; ++b) {
    double sum = 0;
    for (int32_t y = 0; y < 2; ++y) {
      for (int32_t x = 0; x < 4; ++x) sum += layer.weightsE[b].at(x, y) * input.at(1 + x, 1 + y);
    }
    EXPECT_NEAR(output.at(1 + b, 1), sum, 1e-5) << b;
  }
  layer.clear();
  EXPECT_EQ(layer.weightsE.size(), 2);
  EXPECT_EQ(layer.gradientsE.size(), 0);
}

TEST(FullInt8Layer, ReadsItsInputInMemoryOrder) {
  // f area 4 x 2 over an input 6 wide: the 8 values after the offset, across the row end.
  vin_FullInt8Layer layer;
  layer.rExpE = -7;
  layer.fAreaE = vin_ImageSize(4, 2);
  layer.rAreaE = vin_ImageSize(1, 1);
  layer.weightsE.size(1);
  layer.weightsE[0].init(4, 2, 0, 0);
  for (int32_t i = 0; i < 8; ++i) layer.weightsE[0][i] = 1;
  vin_Int8Image input;
  input.init(6, 3, 0, -7);
  for (int32_t i = 0; i < input.valueCount(); ++i) input[i] = static_cast<int8_t>(i);
  vin_Int8Image output;
  output.init(1, 1, 0, 0);
  ebs_ObjectStack stack;
  layer.fwdMap(vin_Offset(3, 0), vin_Offset(0, 0), input, output, stack);
  EXPECT_EQ(output[0], 3 + 4 + 5 + 6 + 7 + 8 + 9 + 10);
  EXPECT_EQ(output.exp(), -7);
  // Eight values from (4, 2) would run past the end.
  EXPECT_TOOLKIT_ERROR(layer.fwdMap(vin_Offset(4, 2), vin_Offset(0, 0), input, output, stack),
                       "8 values from (4,2) do not fit into image (6,3)");
}

TEST(FullInt8Layer, SixteenAtATimeEqualsTheFloatLayerOnFullRows) {
  std::mt19937 random(15);
  vin_FullLayer layer;
  layer.fAreaE = vin_ImageSize(8, 4);  // 32 values, as wide as the input
  layer.rAreaE = vin_ImageSize(3, 1);
  layer.rExpE = -5;
  layer.weightsE.size(3);
  for (vin_Image& weights : layer.weightsE) weights = RandomImage(8, 4, random, -0.1f, 0.1f);
  const vin_Image input = RandomCodes(8, 4, random);
  vin_Image expected(3, 1, 0);
  layer.fwdMap(input, expected);
  const ebs_ObjectRef converted = layer.convertToInt8();
  const auto& twin = converted.object<vin_FullInt8Layer>();
  vin_Int8Image output;
  output.init(3, 1, 0, 0);
  ebs_ObjectStack stack;
  twin.fwdMap(Codes(input), output, stack);
  for (int32_t b = 0; b < 3; ++b) {
    const double bound = 0.5 / 32 + 32 * 0.5 * std::ldexp(1.0, twin.weightsE[b].exp()) + 1e-6;
    EXPECT_NEAR(output[b] / 32.0, expected.data()[b], bound) << b;
  }
}

TEST(Int8Requantisation, RoundsHalfUpAndSaturates) {
  struct Case {
    int32_t sum, shift;
    int8_t expected;
  };
  for (const Case& c : {Case{300, 2, 75}, Case{-3, 1, -1}, Case{1000, 0, 127}, Case{-1000, 0, -128},
                        Case{2, 2, 1}, Case{-2, 2, 0}, Case{5, -2, 20}, Case{100, -3, 127},
                        Case{INT32_MAX, 40, 0}, Case{INT32_MAX, 31, 1}}) {
    EXPECT_EQ(vin_requantise(c.sum, c.shift), c.expected) << c.sum << " >> " << c.shift;
  }
}

TEST(Int8Requantisation, ShiftsOfStoredExponentsStayBounded) {
  EXPECT_EQ(vin_requantShift(-6, -7, -8), 9);
  EXPECT_EQ(vin_requantShift(INT32_MAX, -1, INT32_MIN), 64);
  EXPECT_EQ(vin_requantShift(INT32_MIN, 1, 0), -64);
  EXPECT_EQ(vin_requantise(5, INT32_MIN), 127);
  EXPECT_EQ(vin_requantise(-5, -64), -128);
  EXPECT_EQ(vin_requantise(0, -64), 0);
  EXPECT_EQ(vin_requantise(INT32_MIN, 64), 0);
}

TEST(Int8Requantisation, ShiftIsResultMinusInputAndKernelExponents) {
  // Input exp -7, kernel exp -8, r exp -6: shift 9, so 512 x 3 comes out as 3.
  vin_BundledConvInt8Layer layer;
  layer.rExpE = -6;
  layer.geometryE.fBundle = 1;
  layer.geometryE.rBundle = 1;
  layer.geometryE.kernelSize = vin_ImageSize(1, 1);
  layer.geometryE.rSize = vin_ImageSize(1, 1);
  layer.weightsE.size(1);
  layer.weightsE[0].init(1, 1, 64, -8);
  vin_Int8Image input;
  input.init(1, 1, 24, -7);
  vin_Int8Image output;
  output.init(1, 1, 0, 0);
  ebs_ObjectStack stack;
  layer.fwdMap(input, output, stack);
  EXPECT_EQ(output[0], 3);  // (1536 + 256) >> 9
}

TEST(WeightLayers, RefuseSizesThatDoNotFit) {
  std::mt19937 random(16);
  vin_BundledConvLayer conv = MakeConv(kConvCases[1], random);
  const vin_Image input = RandomImage(40, 12, random);
  vin_Image output(30, 6, 0);
  EXPECT_TOOLKIT_ERROR(conv.fwdMap(vin_Offset(0, 0), vin_Offset(25, 0), input, output),
                       "does not fit into image (30,6)");
  conv.weightsE[1].init(2, 2, 0);
  EXPECT_TOOLKIT_ERROR(conv.fwdMap(input, output), "weight image 1 has 4 values, 12 needed");
  conv.weightsE.size(2);
  EXPECT_TOOLKIT_ERROR(conv.fwdMap(input, output), "2 weight images, 3 needed");
  conv.geometryE.step = ets_Int2DVec(-1, 1);
  EXPECT_TOOLKIT_ERROR(conv.fwdMap(input, output), "step (-1,1) is negative");
  // Nothing was written.
  for (int32_t i = 0; i < output.size(); ++i) ASSERT_EQ(output.data()[i], 0);

  vin_FullLayer full;
  full.rAreaE = vin_ImageSize(2, 1);
  full.weightsE.size(1);
  EXPECT_TOOLKIT_ERROR(full.fwdMap(input, output), "1 weight images, 2 needed");

  // A stored layer whose r bundle promises more kernels than it holds.
  const auto stored = Parse<vin_BundledConvInt8Layer>(
      "vin_BundledConvInt8Layer 1.00\n{\nr bundle = 4\nkernel size = vin_ImageSize 1.00\n{\nw = 1\n"
      "h = 1\n}\nr size = vin_ImageSize 1.00\n{\nw = 1\nh = 1\n}\n}\n");
  vin_Int8Image codes = Codes(input);
  vin_Int8Image result;
  result.init(8, 2, 0, 0);
  ebs_ObjectStack stack;
  EXPECT_TOOLKIT_ERROR(stored.fwdMap(codes, result, stack), "0 weight images, 4 needed");
  EXPECT_EQ(stack.size(), 0);

  // Kernels without values (f bundle 0) still write r size x r bundle results, which must fit.
  vin_BundledConvLayer hollow;
  hollow.geometryE.rBundle = 4;
  hollow.geometryE.kernelSize = vin_ImageSize(1, 1);
  hollow.geometryE.rSize = vin_ImageSize(100, 1);
  hollow.weightsE.size(4);
  EXPECT_TOOLKIT_ERROR(hollow.fwdMap(input, output), "area (400,1) does not fit into image (30,6)");
  const ebs_ObjectRef hollowTwin = hollow.convertToInt8();
  EXPECT_TOOLKIT_ERROR(hollowTwin.object<vin_BundledConvInt8Layer>().fwdMap(codes, result, stack),
                       "area (400,1) does not fit into image (8,2)");
  EXPECT_EQ(stack.size(), 0);
}

TEST(WeightLayers, PatchesBeyondTheInputFailInTheirCopyAfterTheFormerPositions) {
  // Kernels with more values than a patch are used over the patch's values; a patch beyond the
  // input fails in its copy, with the copy's text, once the positions before it are written, and
  // the 8-bit pass has set its exponent.
  vin_BundledConvLayer conv;
  conv.geometryE.fBundle = 1;
  conv.geometryE.rBundle = 1;
  conv.geometryE.kernelSize = vin_ImageSize(1, 1);
  conv.geometryE.rSize = vin_ImageSize(3, 1);
  conv.rAreaE = vin_ImageSize(3, 1);
  conv.weightsE.size(2);
  conv.weightsE[0].init(2, 1, 2);
  vin_Image input(3, 1, 1);
  input.data()[1] = 2;
  input.data()[2] = 3;
  vin_Image output(3, 1, 0);
  conv.fwdMap(input, output);
  EXPECT_EQ(output.data()[0], 2);
  EXPECT_EQ(output.data()[2], 6);

  const vin_Image narrow(2, 1, 1);
  output.init(3, 1, 0);
  EXPECT_TOOLKIT_ERROR(conv.fwdMap(narrow, output),
                       "void vin_Image::getSubImage( const vin_Offset& offsetA, const "
                       "vin_ImageSize& sizeA, vin_Image& imageA ) const:\noffset (2,0) and area "
                       "(1,1) does not fit into image (2,1)");
  EXPECT_EQ(output.data()[1], 2);
  EXPECT_EQ(output.data()[2], 0);

  const ebs_ObjectRef twin = conv.convertToInt8();
  vin_Int8Image codes;
  codes.init(2, 1, 64, -7);
  vin_Int8Image result;
  result.init(3, 1, 0, 0);
  ebs_ObjectStack stack;
  EXPECT_TOOLKIT_ERROR(twin.object<vin_BundledConvInt8Layer>().fwdMap(codes, result, stack),
                       "void vin_Int8Image::getSubImage( const vin_Offset& offsetA, const "
                       "vin_ImageSize& sizeA, vin_Int8Image& imageA ) const:\noffset (2,0)");
  EXPECT_EQ(result.exp(), -6);
  EXPECT_EQ(result[1], 64);
  EXPECT_EQ(stack.size(), 0);

  vin_BundledConvPoolFwdLayer pool;
  pool.geometryE.fBundle = 1;
  pool.geometryE.rBundle = 1;
  pool.geometryE.kernelSize = vin_ImageSize(1, 1);
  pool.geometryE.poolSize = vin_ImageSize(1, 1);
  pool.geometryE.poolSteps = vin_ImageSize(3, 1);
  pool.weightsE.size(1);
  pool.weightsE[0].init(1, 1, 1);
  output.init(3, 1, 0);
  EXPECT_TOOLKIT_ERROR(pool.fwdMap(narrow, output), "vin_Image::getSubImage");
  EXPECT_EQ(output.data()[1], 1);
}

TEST(WeightLayers, LayersWithoutKernelsStillFailOnTheFirstPatchBeyondTheInput) {
  const std::string conv =
      "void vin_Image::getSubImage( const vin_Offset& offsetA, const "
      "vin_ImageSize& sizeA, vin_Image& imageA ) const:\n";
  struct Case {
    vin_ImageSize positions;  // r size, or pool steps
    ets_Int2DVec step;        // step, or conv step
    vin_ImageSize input;
    std::string error;  // empty: no error
  } cases[] = {
      {{5, 1}, {1, 1}, {2, 1}, "offset (2,0) and area (1,1) does not fit into image (2,1)"},
      {{1, 4}, {1, 1}, {2, 2}, "offset (0,2) and area (1,1) does not fit into image (2,2)"},
      {{3, 3}, {1, 1}, {3, 2}, "offset (0,2) and area (1,1) does not fit into image (3,2)"},
      {{INT32_MAX, INT32_MAX}, {1, 1}, {4, 1}, "offset (4,0) and area"},
      {{INT32_MAX, INT32_MAX}, {0, 0}, {1, 1}, ""},
      {{3, 2}, {1, 1}, {3, 2}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const vin_Image input(c.input.w, c.input.h, 1);
    vin_Image output(1, 1, 7);

    vin_BundledConvLayer plain;
    plain.geometryE.fBundle = 1;
    plain.geometryE.kernelSize = vin_ImageSize(1, 1);
    plain.geometryE.rSize = c.positions;
    plain.geometryE.step = c.step;
    vin_BundledConvPoolFwdLayer pool;
    pool.geometryE.fBundle = 1;
    pool.geometryE.kernelSize = vin_ImageSize(1, 1);
    pool.geometryE.poolSize = vin_ImageSize(1, 1);
    pool.geometryE.poolSteps = c.positions;
    pool.geometryE.convStep = c.step;
    for (const vin_Net* layer :
         {static_cast<const vin_Net*>(&plain), static_cast<const vin_Net*>(&pool)}) {
      const auto run = [&] { layer->fwdMap(vin_Offset(0, 0), vin_Offset(0, 0), input, output); };
      if (c.error.empty()) {
        run();
      } else {
        EXPECT_TOOLKIT_ERROR(run(), conv + c.error);
      }
      EXPECT_EQ(output.data()[0], 7);
    }
  }
}

TEST(WeightLayers, ExtentsOfHugeStoredSizesDoNotWrap) {
  EXPECT_EQ(vin_extent(3, 4), 12);
  EXPECT_EQ(vin_extent(0, INT64_MAX), 0);
  EXPECT_EQ(vin_extent(int64_t{1} << 22, int64_t{1} << 42), int64_t{1} << 40);

  // (r size.w - 1) x step.x x f bundle = 2^22 x 2^21 x 2^21 = 2^64: taken modulo 2^64, the input
  // would need only the 2^21 columns of one patch.
  constexpr int32_t kBundle = 1 << 21;
  vin_BundledConvLayer layer;
  layer.geometryE.fBundle = kBundle;
  layer.geometryE.kernelSize = vin_ImageSize(1, 1);
  layer.geometryE.rSize = vin_ImageSize((1 << 22) + 1, 1);
  layer.geometryE.step = ets_Int2DVec(kBundle, 1);
  const vin_Image input(kBundle, 1, 0);
  vin_Image output(1, 1, 0);
  EXPECT_TOOLKIT_ERROR(layer.fwdMap(input, output), "does not fit into image (2097152,1)");
}

TEST(WeightLayers, StreamTheirFieldsUnderTheirLabels) {
  std::mt19937 random(17);
  const vin_BundledConvLayer conv = MakeConv(kConvCases[2], random);
  const std::string text = TextOf(conv);
  for (const char* label : {"\tf bundle =         3\n", "\tkernel spacing =   ( 2, 3 )\n",
                            "\tr exp =            -6\n"}) {
    EXPECT_NE(text.find(label), std::string::npos) << label << " in\n" << text;
  }
  const auto read = Parse<vin_BundledConvLayer>(text);
  EXPECT_EQ(read.geometryE.kernelSpacing, conv.geometryE.kernelSpacing);
  ASSERT_EQ(read.weightsE.size(), 2);
  ASSERT_EQ(read.weightsE[1].size(), conv.weightsE[1].size());
  for (int32_t i = 0; i < read.weightsE[1].size(); ++i) {
    // Text keeps six significant digits.
    EXPECT_NEAR(read.weightsE[1].data()[i], conv.weightsE[1].data()[i], 1e-6);
  }
  // An unknown label.
  EXPECT_TOOLKIT_ERROR(Parse<vin_FullLayer>("vin_FullLayer 1.00\n{\nbias = 1\n}\n"),
                       "'}' expected");
}

}  // namespace
}  // namespace pictor
