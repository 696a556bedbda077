// The activation, normalisation and pooling layers, float and 8-bit: their values at the points
// that define them, the agreement of each 8-bit twin with its float layer, and the exponents the
// twins give their results.
#include "pictor/face_toolkit/vin/activation_layers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>

#include "pictor/face_toolkit/ebs/collections/object_stack.h"
#include "pictor/face_toolkit/ets/fast_fermi.h"
#include "pictor/face_toolkit/vin/int8_activation_layers.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

vin_Image Row(std::initializer_list<float> values) {
  vin_Image image(static_cast<int32_t>(values.size()), 1, 0);
  std::copy(values.begin(), values.end(), image.data());
  return image;
}

vin_Int8Image Int8Row(std::initializer_list<int> values, int32_t exp) {
  vin_Int8Image image;
  image.init(static_cast<int32_t>(values.size()), 1, 0, exp);
  int32_t i = 0;
  for (int value : values) image[i++] = static_cast<int8_t>(value);
  return image;
}

template <class Layer>
vin_Image RunFloat(Layer layer, const vin_Image& input) {
  layer.rAreaE = vin_ImageSize(input.width(), input.height());
  vin_Image output(input.width(), input.height(), 0);
  layer.fwdMap(input, output);
  return output;
}

template <class Layer>
vin_Int8Image RunInt8(Layer layer, const vin_Int8Image& input) {
  layer.rAreaE = vin_ImageSize(input.width(), input.height());
  vin_Int8Image output;
  output.init(input.width(), input.height(), 0, 99);
  ebs_ObjectStack stack;
  layer.fwdMap(input, output, stack);
  return output;
}

TEST(ActivationLayer, ClipsRectifiesAndKeepsNaN) {
  const float nan = std::nanf("");
  const vin_Image clipped = RunFloat(vin_ClinActLayer(), Row({-3, -0.5f, 2, nan}));
  EXPECT_EQ(clipped.data()[0], -1);
  EXPECT_EQ(clipped.data()[1], -0.5f);
  EXPECT_EQ(clipped.data()[2], 1);
  EXPECT_TRUE(std::isnan(clipped.data()[3]));

  const vin_Image rectified = RunFloat(vin_RlinActLayer(), Row({-0.0f, -2, 3, nan}));
  EXPECT_TRUE(std::signbit(rectified.data()[0]));  // -0 is not below 0
  EXPECT_EQ(rectified.data()[1], 0);
  EXPECT_EQ(rectified.data()[2], 3);
  EXPECT_TRUE(std::isnan(rectified.data()[3]));
}

TEST(ActivationLayer, TanhStaysFiniteForLargeInputs) {
  const vin_Image output = RunFloat(vin_TanhLayer(), Row({0, 1, -800, 1e30f}));
  EXPECT_EQ(output.data()[0], 0);
  EXPECT_FLOAT_EQ(output.data()[1], std::tanh(1.0f));
  EXPECT_EQ(output.data()[2], -1);
  EXPECT_EQ(output.data()[3], 1);
  EXPECT_EQ(vin_tanh(20.5), 1);
}

TEST(ActivationLayer, BiasedLayersAddTheBiasByItsOwnWidth) {
  vin_BiasedFermiLayer fermi;
  fermi.biasE = vin_Image(3, 2, 0);
  fermi.biasE.at(1, 0) = 0.5f;
  fermi.biasE.at(2, 1) = -20;
  vin_Image input(2, 2, 0);  // a 2 x 2 block of a 3 x 2 bias
  fermi.rAreaE = vin_ImageSize(2, 2);
  vin_Image output(2, 2, 0);
  fermi.fwdMap(input, output);
  EXPECT_FLOAT_EQ(output.at(0, 0), 0.5f);
  EXPECT_NEAR(output.at(1, 0), 0.6224590f, 1e-3);
  EXPECT_EQ(ets_fastFermi(-10.5f), 0.00001f);
  EXPECT_EQ(ets_fastFermi(10), 0.99999f);
  EXPECT_EQ(fermi.minParameter(), -20);
  EXPECT_EQ(fermi.maxParameter(), 0.5f);
  EXPECT_TOOLKIT_ERROR(fermi.convertToInt8(), "function is not available in vin_BiasedFermiLayer");

  // A bias smaller than the block is refused, not read beyond.
  fermi.rAreaE = vin_ImageSize(4, 1);
  vin_Image wide(4, 1, 0);
  EXPECT_TOOLKIT_ERROR(fermi.fwdMap(wide, wide), "bias (3x2) is smaller than r area (4x1)");

  vin_BiasedTanhLayer tanhLayer;
  tanhLayer.biasE = Row({0.25f, -1});
  const vin_Image tanhOutput = RunFloat(tanhLayer, Row({0.25f, 1}));
  EXPECT_FLOAT_EQ(tanhOutput.data()[0], std::tanh(0.5f));
  EXPECT_EQ(tanhOutput.data()[1], 0);
  tanhLayer.clear();
  EXPECT_EQ(tanhLayer.biasE.size(), 2);  // unlike the logistic layer, it keeps its bias
  fermi.clear();
  EXPECT_EQ(fermi.biasE.size(), 0);
}

TEST(NormLayer, ScalesEachPixelToUnitLength) {
  vin_BundledNormLayer layer;
  layer.geometryE = {vin_ImageSize(4, 1), 2, 2};
  layer.groundE = 0;
  const vin_Image input = Row({3, 4, 0, 0});
  vin_Image output(4, 1, 0);
  layer.fwdMap(input, output);
  EXPECT_FLOAT_EQ(output.data()[0], 0.6f);
  EXPECT_FLOAT_EQ(output.data()[1], 0.8f);
  EXPECT_TRUE(std::isnan(output.data()[2]));  // a zero vector without ground

  // The ground joins the float square 0.004^2 in double: a float sum would give 0.0399680398.
  layer.groundE = 0.01f;
  layer.fwdMap(Row({0.004f, 0, 0, 0}), output);
  EXPECT_EQ(output.data()[0], 0.0399680436f);

  vin_BundledNormInt8Layer twin;
  twin.geometryE = {vin_ImageSize(4, 1), 2, 2};
  vin_Int8Image codes = Int8Row({64, 0, 0, 0}, -7);
  vin_Int8Image result;
  result.init(4, 1, 0, 0);
  ebs_ObjectStack stack;
  twin.fwdMap(codes, result, stack);
  // n = 0.01 + 0.25, k = round(2^16 / sqrt(0.26)), (64 k + 32768) >> 16 = 126.
  EXPECT_EQ(result.exp(), -7);
  EXPECT_EQ(result[0], 126);
  EXPECT_EQ(result[1], 0);
  // Ground 0 and a zero pixel: the norm is 0 and the pixel stays 0.
  twin.groundE = 0;
  twin.fwdMap(codes, result, stack);
  EXPECT_EQ(result[2], 0);
  EXPECT_EQ(result[3], 0);
}

TEST(NormLayer, Int8TwinAgreesWithTheFloatLayer) {
  std::mt19937 random(21);
  std::uniform_int_distribution<int> code(-128, 127);
  for (int32_t exp : {-7, -5, -3}) {
    vin_Int8Image codes;
    codes.init(12, 3, 0, exp);
    for (int32_t i = 0; i < codes.valueCount(); ++i) codes[i] = static_cast<int8_t>(code(random));
    vin_Image input(12, 3, 0);
    for (int32_t i = 0; i < input.size(); ++i) input.data()[i] = std::ldexp(codes[i], exp);

    vin_BundledNormLayer layer;
    layer.geometryE = {vin_ImageSize(12, 3), 3, 4};
    vin_Image expected(12, 3, 0);
    layer.fwdMap(input, expected);
    const ebs_ObjectRef converted = layer.convertToInt8();
    vin_Int8Image result;
    result.init(12, 3, 0, 0);
    ebs_ObjectStack stack;
    converted.object<vin_BundledNormInt8Layer>().fwdMap(codes, result, stack);
    for (int32_t i = 0; i < result.valueCount(); ++i) {
      // A unit of 2^-7: half for the rounding, half for 1 saturating to 127 / 128.
      EXPECT_NEAR(result[i] / 128.0, expected.data()[i], 1.0 / 128 + 1e-4) << exp << " " << i;
    }
  }
}

TEST(PoolLayer, TakesEachChannelsMaximumOverItsWindow) {
  vin_BundledMaxPoolLayer layer;
  layer.geometryE.fBundle = 2;
  layer.geometryE.poolArea = vin_ImageSize(2, 1);
  layer.geometryE.step = ets_Int2DVec(2, 1);
  layer.geometryE.steps = vin_ImageSize(2, 1);
  const vin_Image input = Row({1, 8, 5, 2, 7, 3, 4, 9});
  vin_Image output(4, 1, 0);
  layer.fwdMap(input, output);
  // The first window: channel 0 over columns 0 and 2, channel 1 over columns 1 and 3.
  EXPECT_EQ(output.data()[0], 5);
  EXPECT_EQ(output.data()[1], 8);
  EXPECT_EQ(output.data()[2], 7);
  EXPECT_EQ(output.data()[3], 9);

  const ebs_ObjectRef converted = layer.convertToInt8();
  vin_Int8Image result;
  result.init(4, 1, 0, 0);
  ebs_ObjectStack stack;
  converted.object<vin_BundledMaxPoolInt8Layer>().fwdMap(Int8Row({1, 8, 5, 2, 7, 3, 4, 9}, -4),
                                                         result, stack);
  EXPECT_EQ(result.exp(), -4);
  const int expected[] = {5, 8, 7, 9};
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(result[i], expected[i]) << i;

  layer.geometryE.steps = vin_ImageSize(3, 1);  // a third window would leave the input
  EXPECT_TOOLKIT_ERROR(layer.fwdMap(input, output), "does not fit into image");
}

TEST(Int8ActivationLayer, ValuesAndResultExponents) {
  const vin_Int8Image tanh5 = RunInt8(vin_TanhInt8Layer(), Int8Row({32, -128, 0}, -5));
  EXPECT_EQ(tanh5.exp(), -7);
  EXPECT_EQ(tanh5[0], 97);    // tanh 1 x 128 = 97.48
  EXPECT_EQ(tanh5[1], -128);  // -127.91
  EXPECT_EQ(tanh5[2], 0);
  // Far beyond the float range of exp: 127 x 2^10.
  EXPECT_EQ(RunInt8(vin_TanhInt8Layer(), Int8Row({127, -127}, 10))[1], -128);

  const vin_Int8Image clipped = RunInt8(vin_ClinActInt8Layer(), Int8Row({7, -9, 3}, -2));
  EXPECT_EQ(clipped.exp(), -2);
  EXPECT_EQ(clipped[0], 4);
  EXPECT_EQ(clipped[1], -4);
  EXPECT_EQ(clipped[2], 3);
  EXPECT_EQ(RunInt8(vin_ClinActInt8Layer(), Int8Row({-128, 127}, -7))[0], -128);

  const vin_Int8Image rectified = RunInt8(vin_RlinActInt8Layer(), Int8Row({-5, 6}, -3));
  EXPECT_EQ(rectified.exp(), -3);
  EXPECT_EQ(rectified[0], 0);
  EXPECT_EQ(rectified[1], 6);

  vin_BiasedTanhInt8Layer biased;
  biased.biasE = Int8Row({64, -64}, -6);  // 1 and -1
  const vin_Int8Image shifted = RunInt8(biased, Int8Row({0, 64}, -6));
  EXPECT_EQ(shifted[0], 97);
  EXPECT_EQ(shifted[1], 0);
}

TEST(Int8ActivationLayer, PassesSetTheResultExponentEvenWhenTheyFail) {
  // Each pass below reaches past its input; the result's exponent is set before that is found.
  const vin_Int8Image input = Int8Row({1, 2}, -3);
  const vin_ImageSize wide(3, 1);
  vin_TanhInt8Layer tanh;
  tanh.rAreaE = wide;
  vin_BiasedTanhInt8Layer biased;
  biased.rAreaE = wide;  // its bias is smaller than the area too
  vin_ClinActInt8Layer clipping;
  clipping.rAreaE = wide;
  vin_RlinActInt8Layer rectifier;
  rectifier.rAreaE = wide;
  vin_BundledNormInt8Layer norm;
  norm.geometryE = {wide, 1, 3};
  vin_BundledMaxPoolInt8Layer pool;
  pool.geometryE.fBundle = 1;
  pool.geometryE.poolArea = vin_ImageSize(2, 1);
  pool.geometryE.step = ets_Int2DVec(1, 1);
  pool.geometryE.steps = vin_ImageSize(2, 1);
  const struct {
    const vin_Int8Net& layer;
    int32_t exp;
  } cases[] = {{tanh, -7}, {biased, -7}, {clipping, -3}, {rectifier, -3}, {norm, -7}, {pool, -3}};
  for (const auto& c : cases) {
    vin_Int8Image result;
    result.init(3, 1, 0, 99);
    ebs_ObjectStack stack;
    EXPECT_THROW(c.layer.fwdMap(vin_Offset(0, 0), vin_Offset(0, 0), input, result, stack),
                 ert_Error)
        << c.layer.className();
    EXPECT_EQ(result.exp(), c.exp) << c.layer.className();
  }
}

TEST(Int8ActivationLayer, FrontExponentsBeyondTheDoubleRangeGiveCodes) {
  // At exponent 2000 the unit is infinite: 1 is far beyond tanh's range and 0 x inf has no value.
  const vin_Int8Image tanh = RunInt8(vin_TanhInt8Layer(), Int8Row({0, 1, -1}, 2000));
  EXPECT_EQ(tanh[0], 0);
  EXPECT_EQ(tanh[1], 127);
  EXPECT_EQ(tanh[2], -128);

  // The normalisation scales to unit length whatever the front exponent.
  vin_BundledNormInt8Layer norm;
  norm.geometryE = {vin_ImageSize(2, 1), 2, 1};
  norm.groundE = 0;
  for (int32_t exp : {-7, 20, 2000, -2000, INT32_MAX, INT32_MIN}) {
    vin_Int8Image result;
    result.init(2, 1, 0, 0);
    ebs_ObjectStack stack;
    norm.fwdMap(Int8Row({3, 4}, exp), result, stack);
    if (exp == -7 || exp == 20) {
      EXPECT_EQ(result[0], 77) << exp;  // 0.6 x 128 = 76.8
      EXPECT_EQ(result[1], 102) << exp;
    } else {
      // The powers of two leave float: there is no scale, and the codes are 0.
      EXPECT_EQ(result[0], 0) << exp;
      EXPECT_EQ(result[1], 0) << exp;
    }
  }
}

TEST(Int8ActivationLayer, ConversionsCarryTheAreaAndBias) {
  vin_BiasedTanhLayer layer;
  layer.rAreaE = vin_ImageSize(2, 1);
  layer.biasE = Row({0.5f, -2});
  const ebs_ObjectRef converted = layer.convertToInt8();
  const auto& twin = converted.object<vin_BiasedTanhInt8Layer>();
  EXPECT_EQ(twin.rArea().w, 2);
  EXPECT_EQ(twin.biasE.exp(), -5);  // largest magnitude 2 becomes 64
  EXPECT_EQ(twin.biasE[1], -64);
  for (const ebs_ObjectRef& ref :
       {vin_TanhLayer().convertToInt8(), vin_ClinActLayer().convertToInt8(),
        vin_RlinActLayer().convertToInt8()}) {
    EXPECT_TRUE(ebs_cast<vin_Int8Net>(ref.get())) << ref.get()->className();
  }
}

}  // namespace
}  // namespace pictor
