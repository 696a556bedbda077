// The classifier bases' registration, the threshold switch and the classifier of classifiers.
#include "pictor/face_toolkit/vcl/classifiers.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/vcl/modules.h"
#include "pictor/face_toolkit/vop/scalar_maps.h"
#include "tests/pictor/face_toolkit/vcl/stand_ins.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::Parse;
using test_support::TextOf;

constexpr uint32_t kFirstId = 4366336;

TEST(ClassifierLibrary, CreatesItsConcreteClassesAndNamesTheOthers) {
  for (const uint32_t index : {2u, 4u, 6u, 7u, 8u}) {
    std::unique_ptr<ebs_Object> object(vcl_create(kFirstId + index));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->classId().id(), kFirstId + index);
  }
  for (const auto& disabled :
       {std::pair(1u, "'vcl_BinClassifier'"), std::pair(3u, "'vcl_MultiClassifier'"),
        std::pair(5u, "'vcl_Switch'")}) {
    // Named copies, since a lambda cannot capture a structured binding before C++20.
    const uint32_t index = disabled.first;
    const char* const name = disabled.second;
    EXPECT_TOOLKIT_ERROR(vcl_create(kFirstId + index), name);
    EXPECT_TOOLKIT_ERROR(vcl_create(kFirstId + index), "disabled or not implemented");
  }
  EXPECT_TOOLKIT_ERROR(vcl_create(kFirstId + 9), "'4366345' class is not registred");
}

TEST(BinSwitch, ThresholdsAClassifierAndMatchesASwitchToTheRoundedDecision) {
  const eim_ByteImage image(4, 4);
  const egp_SpatialGraph graph;
  vcl_BinSwitch binSwitch;
  binSwitch.decisionE = 0.5f;
  binSwitch.processorE = FixedClassifier(0.5f, "");
  EXPECT_EQ(binSwitch.process(image, graph), 1);
  binSwitch.processorE = FixedClassifier(0.49f, "");
  EXPECT_EQ(binSwitch.process(image, graph), 0);
  // A classifier cannot answer for a graph alone.
  EXPECT_TOOLKIT_ERROR(binSwitch.process(graph), "unhandled processor 'FixedClassifier'");

  struct Case {
    float decision;
    int32_t choice;
    int32_t expected;
  };
  for (const Case& c : {Case{0.6f, 1, 1}, Case{0.6f, 0, 0}, Case{2.5f, 2, 1}, Case{2.5f, 3, 0},
                        Case{3.5f, 4, 1}, Case{-0.4f, 0, 1},
                        // Decisions beyond the int32 range are met by no result.
                        Case{-3e9f, std::numeric_limits<int32_t>::min(), 0},
                        Case{3e9f, std::numeric_limits<int32_t>::max(), 0}}) {
    binSwitch.decisionE = c.decision;
    binSwitch.processorE = FixedSwitch(c.choice);
    EXPECT_EQ(binSwitch.process(graph), c.expected) << c.decision << " " << c.choice;
    EXPECT_EQ(binSwitch.process(image, graph), c.expected) << c.decision << " " << c.choice;
  }
  EXPECT_EQ(binSwitch.outputs(), 2);

  binSwitch.processorE.release();
  EXPECT_TOOLKIT_ERROR(binSwitch.process(graph), "processor is missing");
  EXPECT_TOOLKIT_ERROR(binSwitch.process(image, graph), "processor is missing");
  binSwitch.processorE = vop_LinSclMap();
  EXPECT_TOOLKIT_ERROR(binSwitch.process(image, graph), "unhandled processor 'vop_LinSclMap'");
  EXPECT_TOOLKIT_ERROR(FixedSwitch().vcl_Switch::process(graph),
                       "function is not available in FixedSwitch");
}

TEST(BinSwitch, StoresProcessorThenDecision) {
  vcl_BinSwitch binSwitch;
  binSwitch.decisionE = 0.75f;
  binSwitch.processorE = vcl_BinSwitch();
  const std::string text = TextOf(binSwitch);
  EXPECT_NE(text.find("1.00\nprocessor = "), std::string::npos) << text;
  EXPECT_NE(text.find("decision =  0.75"), std::string::npos) << text;
  const auto read = Parse<vcl_BinSwitch>(text);
  EXPECT_EQ(read.decisionE, 0.75f);
  EXPECT_NE(read.processorE.as<vcl_BinSwitch>(), nullptr);
}

ets_FloatVec Vec(std::initializer_list<float> values) {
  ets_FloatVec vec;
  for (const float value : values) vec.append(value);
  return vec;
}

TEST(MultiBinClassifier, MapsTheScoresOfItsClassifiersInOrder) {
  vcl_MultiBinClassifier classifier;
  classifier.classifierArrE.append(FixedClassifier(0.5f, "a"));
  classifier.classifierArrE.append(FixedClassifier(2, "b"));
  vop_LinSclMap map;
  map.vecE = Vec({1, 10});
  map.offsE = 0.25f;
  classifier.scalarMapE = map;
  EXPECT_FLOAT_EQ(classifier.process(eim_ByteImage(2, 2), egp_SpatialGraph()), 20.75f);

  // No classifiers: the map sees an empty vector.
  vcl_MultiBinClassifier empty;
  vop_LinSclMap constant;
  constant.offsE = 3;
  empty.scalarMapE = constant;
  EXPECT_EQ(empty.process(eim_ByteImage(2, 2), egp_SpatialGraph()), 3);
  empty.scalarMapE.release();
  EXPECT_NE(test_support::ErrorOf([&] { empty.process(eim_ByteImage(2, 2), egp_SpatialGraph()); }),
            "no error");
}

TEST(MultiBinClassifier, TextTakesAnyEntryOnceAndModulesForTheirClassifiers) {
  const std::string header = "vcl_MultiBinClassifier 1.00\n";
  const auto tagged = Parse<vcl_MultiBinClassifier>(header + "{\n\tclass tag = \"smile\"\n}\n");
  EXPECT_STREQ(tagged.classTag(), "smile");
  EXPECT_TOOLKIT_ERROR(Parse<vcl_MultiBinClassifier>(header + "{\n\tweight arr = 1\n}\n"),
                       "'}' expected");

  // A module in the array gives way to its classifier.
  vcl_BinClassifierModule module;
  module.classifierE = vcl_MultiBinClassifier();
  vcl_MultiBinClassifier outer;
  outer.classifierArrE.append(module);
  outer.classTagE = "outer";
  const auto read = Parse<vcl_MultiBinClassifier>(TextOf(outer));
  ASSERT_EQ(read.classifierArrE.size(), 1);
  EXPECT_NE(read.classifierArrE[0].as<vcl_MultiBinClassifier>(), nullptr);
  EXPECT_STREQ(read.classTag(), "outer");
  const auto binary = Parse<vcl_MultiBinClassifier>(test_support::BinaryOf(outer));
  EXPECT_NE(binary.classifierArrE[0].as<vcl_MultiBinClassifier>(), nullptr);
}

}  // namespace
}  // namespace pictor
