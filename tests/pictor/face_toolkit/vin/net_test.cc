// The float and 8-bit stacks: how they pass offsets and results between layers, their stored
// forms, the vector-map form, conversion, and creation by class id.
#include "pictor/face_toolkit/vin/net.h"

#include <gtest/gtest.h>

#include <random>

#include "pictor/face_toolkit/ebs/collections/object_stack.h"
#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ets/linear/vectors.h"
#include "pictor/face_toolkit/vin/activation_layers.h"
#include "pictor/face_toolkit/vin/conv_layers.h"
#include "pictor/face_toolkit/vin/int8_activation_layers.h"
#include "pictor/face_toolkit/vin/int8_conv_layers.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::Parse;
using test_support::TextOf;

vin_ClinActLayer Clip(int32_t w, int32_t h) {
  vin_ClinActLayer layer;
  layer.rAreaE = vin_ImageSize(w, h);
  return layer;
}

// Values 0.1 x (10 y + x): distinct, and inside the clipping range.
vin_Image Counting(int32_t w, int32_t h) {
  vin_Image image(w, h, 0);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) image.at(x, y) = 0.01f * (10 * y + x);
  }
  return image;
}

TEST(NetStack, PassesTheFrontOffsetToTheFirstLayerAndTheResultOffsetToTheLast) {
  const vin_Image input = Counting(5, 3);
  for (int32_t layers : {1, 2, 3}) {
    vin_NetStack stack;
    for (int32_t i = 0; i < layers; ++i) stack.appendLayer(Clip(2, 2));
    vin_Image output(4, 4, -5);
    stack.fwdMap(vin_Offset(2, 1), vin_Offset(1, 2), input, output);
    for (int32_t y = 0; y < 4; ++y) {
      for (int32_t x = 0; x < 4; ++x) {
        const bool inside = x >= 1 && x < 3 && y >= 2;
        const float expected = inside ? input.at(x + 1, y - 1) : -5;
        EXPECT_EQ(output.at(x, y), expected) << layers << " layers at " << x << "," << y;
      }
    }
  }
  vin_NetStack empty;
  vin_Image untouched(2, 2, 7);
  empty.fwdMap(input, untouched);
  EXPECT_EQ(untouched.at(1, 1), 7);
  EXPECT_EQ(empty.fArea().w, 0);
  EXPECT_EQ(empty.rArea().h, 0);
}

TEST(NetStack, MapsVectorsOfItsFrontArea) {
  vin_NetStack stack;
  stack.appendLayer(Clip(4, 3));
  ets_FloatVec in(12);
  for (int32_t i = 0; i < 12; ++i) in[i] = i - 6.0f;
  const ets_FloatVec out = stack.apply(in);
  ASSERT_EQ(out.size(), 12);
  EXPECT_EQ(out[0], -1);
  EXPECT_EQ(out[6], 0);
  EXPECT_EQ(out[11], 1);
  EXPECT_TOOLKIT_ERROR(stack.apply(ets_FloatVec(11)),
                       "vector size (11) differs from required size (4x3)");
}

TEST(NetStack, ReadsLayersWithOrWithoutTheirLabel) {
  vin_NetStack stack;
  stack.appendLayer(Clip(2, 1));
  stack.appendLayer(vin_RlinActLayer());
  const auto labelled = Parse<vin_NetStack>(TextOf(stack));
  ASSERT_EQ(labelled.layerCount(), 2);
  EXPECT_EQ(labelled.fArea().w, 2);

  const auto bare = Parse<vin_NetStack>(
      "vin_NetStack 1.00 {\n"
      "vin_TanhLayer 1.00 { r area = vin_ImageSize 1.00 { w = 3 h = 1 } }\n"
      "NULL\n"
      "}\n");
  ASSERT_EQ(bare.layerCount(), 2);
  EXPECT_EQ(bare.layer(0).rArea().w, 3);
  // An empty element is no layer.
  EXPECT_TOOLKIT_ERROR(bare.layer(1), "element 1 holds no object");
  EXPECT_EQ(Parse<vin_NetStack>("vin_NetStack 1.00 { }").layerCount(), 0);
  EXPECT_TOOLKIT_ERROR(
      Parse<vin_NetStack>("vin_NetStack 1.00 { layer arr = ebs_ObjectArr size = 0"),
      "'}' expected");
}

TEST(Int8NetStack, ChainsLayersThroughScratchImagesOfTheCallersStack) {
  vin_Int8NetStack net;
  vin_RlinActInt8Layer rectify;
  rectify.rAreaE = vin_ImageSize(3, 1);
  vin_TanhInt8Layer tanhLayer;
  tanhLayer.rAreaE = vin_ImageSize(3, 1);
  net.appendLayer(rectify);
  net.appendLayer(tanhLayer);
  net.appendLayer(rectify);
  vin_Int8Image input;
  input.init(3, 1, 0, -5);
  input[0] = 32;
  input[1] = -32;
  vin_Int8Image output;
  output.init(3, 1, 0, 0);
  ebs_ObjectStack stack;
  net.fwdMap(input, output, stack);
  EXPECT_EQ(output.exp(), -7);
  EXPECT_EQ(output[0], 97);
  EXPECT_EQ(output[1], 0);
  EXPECT_EQ(stack.size(), 0);
  EXPECT_FLOAT_EQ(net.activity(input), 97 / 128.0f);

  // A failing layer leaves the caller's stack as it was.
  vin_Int8NetStack broken;
  broken.appendLayer(rectify);
  vin_FullInt8Layer unweighted;
  unweighted.fAreaE = vin_ImageSize(3, 1);
  unweighted.rAreaE = vin_ImageSize(1, 1);
  broken.appendLayer(unweighted);
  EXPECT_THROW(broken.fwdMap(input, output, stack), ert_Error);
  EXPECT_EQ(stack.size(), 0);

  // The rectifier keeps exp -7, so 64 reads as 0.5.
  vin_Int8NetStack single;
  single.appendLayer(rectify);
  vin_Int8Image half;
  half.init(3, 1, 64, -7);
  EXPECT_EQ(single.activity(half), 0.5f);

  vin_Int8NetStack empty;
  empty.fwdMap(input, output, stack);
  EXPECT_TOOLKIT_ERROR(empty.fArea(), "network is empty");
  EXPECT_TOOLKIT_ERROR(empty.rArea(), "network is empty");
  EXPECT_EQ(Parse<vin_Int8NetStack>("vin_Int8NetStack 1.00 { }").layerCount(), 0);
  EXPECT_TOOLKIT_ERROR(
      Parse<vin_Int8NetStack>("vin_Int8NetStack 1.00 { vin_TanhInt8Layer 1.00 { } }"),
      "'}' expected");
}

TEST(NetStack, ConvertsToAnInt8StackThatComputesAlike) {
  std::mt19937 random(31);
  std::uniform_real_distribution<float> weight(-0.2f, 0.2f);
  vin_BundledConvLayer conv;
  conv.geometryE.fBundle = 1;
  conv.geometryE.rBundle = 2;
  conv.geometryE.kernelSize = vin_ImageSize(3, 3);
  conv.geometryE.rSize = vin_ImageSize(4, 4);
  conv.fAreaE = vin_ImageSize(6, 6);
  conv.rAreaE = vin_ImageSize(8, 4);
  conv.weightsE.size(2);
  for (vin_Image& kernel : conv.weightsE) {
    kernel.init(3, 3, 0);
    for (int32_t i = 0; i < 9; ++i) kernel.data()[i] = weight(random);
  }
  vin_TanhLayer squash;
  squash.rAreaE = vin_ImageSize(8, 4);
  vin_FullLayer full;
  full.fAreaE = vin_ImageSize(8, 4);
  full.rAreaE = vin_ImageSize(1, 1);
  full.weightsE.size(1);
  full.weightsE[0].init(8, 4, 0);
  for (int32_t i = 0; i < 32; ++i) full.weightsE[0].data()[i] = weight(random) / 4;
  vin_NetStack net;
  net.appendLayer(conv);
  net.appendLayer(squash);
  net.appendLayer(full);
  EXPECT_EQ(net.fArea().w, 6);
  EXPECT_EQ(net.minParameter(), std::min(conv.minParameter(), full.minParameter()));
  EXPECT_FALSE(net.hasNaN());

  const ebs_ObjectRef converted = net.convertToInt8();
  const auto& twin = converted.object<vin_Int8NetStack>();
  ASSERT_EQ(twin.layerCount(), 3);
  std::uniform_int_distribution<int> code(-128, 127);
  for (int32_t trial = 0; trial < 5; ++trial) {
    vin_Int8Image codes;
    codes.init(6, 6, 0, -7);
    vin_Image input(6, 6, 0);
    for (int32_t i = 0; i < 36; ++i) {
      codes[i] = static_cast<int8_t>(code(random));
      input.data()[i] = codes[i] / 128.0f;
    }
    EXPECT_NEAR(twin.activity(codes), net.activity(input), 0.05) << trial;
  }

  net.appendLayer(vin_BiasedFermiLayer());
  EXPECT_TOOLKIT_ERROR(net.convertToInt8(), "function is not available in vin_BiasedFermiLayer");
}

TEST(NetLibrary, CreatesItsClassesByIdButNotTheAbstractOnes) {
  constexpr uint32_t kLibraryBase = 0x432000;
  const auto created = ert_TmplPtr<ebs_Object>::adopt(vin_create(kLibraryBase + 6));
  EXPECT_STREQ(created->className(), "vin_NetStack");
  EXPECT_TOOLKIT_ERROR(vin_create(kLibraryBase + 5),
                       "creation of class 'vin_Net' is disabled or not implemented");
  EXPECT_TOOLKIT_ERROR(vin_create(kLibraryBase + 20), "class 'vin_Int8Net' is disabled");
  EXPECT_TOOLKIT_ERROR(vin_create(kLibraryBase + 39), "class is not registred");
}

}  // namespace
}  // namespace pictor
