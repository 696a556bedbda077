// The classifier modules in a carrier: what they read, what they write, and their commands.
#include "pictor/face_toolkit/vcl/modules.h"

#include <gtest/gtest.h>

#include <limits>

#include "pictor/face_toolkit/ebs/collections/int_assoc.h"
#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/ebs/collections/sorted_set.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/vcl/carrier_inputs.h"
#include "pictor/face_toolkit/vcl/classifiers.h"
#include "pictor/face_toolkit/vop/scalar_maps.h"
#include "pictor/face_toolkit/vop/scalar_operators.h"
#include "tests/pictor/face_toolkit/vcl/stand_ins.h"
#include "tests/support/face_toolkit/pre_cues/copy_pre_cue.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::Parse;
using test_support::TextOf;

epi_CommonDCR FaceCarrier() {
  epi_CommonDCR carrier;
  carrier.set(epi_MAIN_BYTE_IMAGE).share(ert_make<eim_ByteImage>(16, 16));
  auto graph = ert_make<egp_SpatialGraph>();
  graph->appendNode(0, {3, 4, 0});
  graph->appendNode(1, {6, 8, 0});
  carrier.set(epi_MAIN_SPATIAL_GRAPH).share(graph);
  carrier.approved(true);
  return carrier;
}

const ebs_ObjectSSet& Attributes(const epi_CommonDCR& carrier) {
  return ebs_checkedCast<ebs_ObjectSSet>(carrier.item(epi_ATTRIBUTES));
}

vcl_BinClassifierModule BinModule(float score, const char* tag) {
  vcl_BinClassifierModule module;
  module.classifierE = FixedClassifier(score, tag);
  return module;
}

TEST(BinClassifierModule, SetsTheConfidenceAndFilesTaggedScores) {
  epi_CommonDCR carrier = FaceCarrier();
  carrier >> BinModule(0.25f, "glasses") >> carrier;
  carrier >> BinModule(0.75f, "beard") >> carrier;
  EXPECT_EQ(carrier.confidence(), 0.75f);
  EXPECT_EQ(Attributes(carrier).toFloat("glasses"), 0.25f);
  EXPECT_EQ(Attributes(carrier).toFloat("beard"), 0.75f);
  carrier >> BinModule(0.5f, "glasses") >> carrier;
  EXPECT_EQ(Attributes(carrier).toFloat("glasses"), 0.5f);

  // An untagged classifier sets the confidence only.
  epi_CommonDCR plain = FaceCarrier();
  plain >> BinModule(0.125f, "") >> plain;
  EXPECT_EQ(plain.confidence(), 0.125f);
  EXPECT_FALSE(plain.contains(epi_ATTRIBUTES));
}

TEST(BinClassifierModule, TakesAPreTemplateWithoutImageAndGraph) {
  auto preCue = ert_make<CopyPreCue>();
  preCue->imageE = eim_ByteImage(12, 10);
  preCue->graphE.appendNode(3, {1, 2, 0});
  epi_CommonDCR carrier;
  carrier.set(epi_PRE_CUE).share(preCue);
  carrier.approved(true);
  vcl_BinClassifierModule module;
  module.classifierE = SizeClassifier();
  carrier >> module >> carrier;
  EXPECT_EQ(carrier.confidence(), 112);
  // Image and graph of a landmarker come first.
  epi_CommonDCR both = FaceCarrier();
  both.set(epi_PRE_CUE).share(preCue);
  both >> module >> both;
  EXPECT_EQ(both.confidence(), 216);
}

TEST(BinClassifierModule, RefusesMissingInputsAndWrongClassifiers) {
  epi_CommonDCR bare;
  bare.set(epi_MAIN_BYTE_IMAGE).share(ert_make<eim_ByteImage>(4, 4));
  bare.approved(true);
  const vcl_BinClassifierModule module = BinModule(1, "x");
  EXPECT_TOOLKIT_ERROR(module.in(bare), "Data carrier does not contain the required input data");
  EXPECT_FALSE(bare.contains(epi_CONFIDENCE));
  EXPECT_FALSE(bare.contains(epi_ATTRIBUTES));

  vcl_BinClassifierModule empty;
  EXPECT_TOOLKIT_ERROR(empty.in(FaceCarrier()), "classifier is missing");
  empty.classifierE = FixedSwitch();
  EXPECT_TOOLKIT_ERROR(empty.in(FaceCarrier()),
                       "incorrect classifier attached (FixedSwitch); must be vcl_BinClassifier");
}

TEST(BinClassifierModule, GivesTheTagOfClassZeroOnly) {
  vcl_BinClassifierModule module = BinModule(1, "smile");
  EXPECT_TRUE(module.canExecute("get class tag"));
  EXPECT_FALSE(module.canExecute("get number of classes"));
  EXPECT_STREQ(static_cast<const char*>(module.execute("get class tag", nullptr)), "smile");
  const int32_t zero = 0;
  const int32_t one = 1;
  EXPECT_STREQ(static_cast<const char*>(module.execute("get class tag", &zero)), "smile");
  EXPECT_TOOLKIT_ERROR(module.execute("get class tag", &one), "index out of range");
  EXPECT_TOOLKIT_ERROR(module.execute("get class type", &zero), "no function matches command");
}

TEST(BinClassifierModule, TextMayLeaveOutTheColourFlag) {
  vcl_BinClassifierModule module;
  module.classifierE = vcl_MultiBinClassifier();
  module.passColorImageE = true;
  const std::string text = TextOf(module);
  EXPECT_NE(text.find("classifier =       "), std::string::npos) << text;
  EXPECT_TRUE(Parse<vcl_BinClassifierModule>(text).passColorImageE);
  const std::string cut = text.substr(0, text.find("pass color image"));
  EXPECT_FALSE(Parse<vcl_BinClassifierModule>(cut).passColorImageE);
  EXPECT_TRUE(Parse<vcl_BinClassifierModule>(test_support::BinaryOf(module)).passColorImageE);
}

vcl_MultiClassifierModule MultiModule(std::initializer_list<float> values) {
  FixedMultiClassifier classifier;
  for (const float value : values) classifier.valuesE.append(value);
  vcl_MultiClassifierModule module;
  module.classifierE = classifier;
  return module;
}

TEST(MultiClassifierModule, ClassTypesComeFromTheAssocOrFollowTheIndex) {
  vcl_MultiClassifierModule module = MultiModule({0.1f, 0.2f, 0.3f});
  EXPECT_EQ(module.classType(2), 32770);
  ebs_IntAssoc assoc;
  assoc.add("second", 7);
  module.classTypeAssocE = assoc;
  EXPECT_EQ(module.classType(1), 7);
  EXPECT_EQ(module.classType(2), 32770);  // "other" is not in the assoc
  EXPECT_TOOLKIT_ERROR(module.classType(3), "index (3) out of range [0,2]");

  const int32_t one = 1;
  EXPECT_EQ(*static_cast<const int32_t*>(module.execute("get number of classes", nullptr)), 3);
  EXPECT_STREQ(static_cast<const char*>(module.execute("get class tag", &one)), "second");
  EXPECT_EQ(*static_cast<const int32_t*>(module.execute("get class type", &one)), 7);

  vcl_MultiClassifierModule unattached;
  EXPECT_EQ(unattached.execute("get number of classes", nullptr), nullptr);
  EXPECT_STREQ(static_cast<const char*>(unattached.execute("get class tag", &one)), "");
  unattached.classifierE = FixedClassifier();
  EXPECT_TOOLKIT_ERROR(unattached.execute("get number of classes", nullptr),
                       "incorrect classifier attached (FixedClassifier); must be "
                       "vcl_MultiClassifier");
}

TEST(MultiClassifierModule, WritesTheWinnerAndEveryClassValue) {
  vcl_MultiClassifierModule module = MultiModule({0.1f, 0.6f, 0.3f});
  module.classValueDcrIdE = epi_USER1;
  epi_CommonDCR carrier = FaceCarrier();
  carrier >> module >> carrier;
  EXPECT_EQ(carrier.confidence(), 0.25f);
  EXPECT_EQ(ebs_checkedCast<ebs_FloatObj>(carrier.item(epi_CLASS_VALUE)).value(), 0.6f);
  EXPECT_EQ(ebs_checkedCast<ebs_FloatObj>(carrier.item(epi_USER1)).value(), 0.6f);
  EXPECT_EQ(ebs_checkedCast<ebs_IntObj>(carrier.item(epi_CLASS_TYPE)).value(), 32769);
  const auto& info = ebs_checkedCast<ebs_ObjectSet>(carrier.item(epi_CLASS_INFO));
  EXPECT_EQ(info.object<ebs_FloatObj>(32768).value(), 0.1f);
  EXPECT_EQ(info.object<ebs_FloatObj>(32770).value(), 0.3f);

  // A classifier that reports no winning value removes the earlier one.
  vcl_MultiClassifierModule silent = MultiModule({0.5f});
  silent.classifierE.object<FixedMultiClassifier>().reportsValueE = false;
  carrier >> silent >> carrier;
  EXPECT_FALSE(carrier.contains(epi_CLASS_VALUE));
  EXPECT_EQ(ebs_checkedCast<ebs_IntObj>(carrier.item(epi_CLASS_TYPE)).value(), 32768);

  vcl_MultiClassifierModule empty;
  EXPECT_TOOLKIT_ERROR(empty.in(FaceCarrier()), "detector is missing");
}

TEST(MultiClassifierModule, TextNamesTheExtraItem) {
  vcl_MultiClassifierModule module;
  const std::string text = TextOf(module);
  const size_t entry = text.find("class value dcr id = -1");
  ASSERT_NE(entry, std::string::npos) << text;
  EXPECT_EQ(Parse<vcl_MultiClassifierModule>(text.substr(0, entry)).classValueDcrIdE, -1);
  const std::string named = text.substr(0, entry) + "class value dcr id = \"epi_USER1\"\n";
  EXPECT_EQ(Parse<vcl_MultiClassifierModule>(named).classValueDcrIdE, int32_t{epi_USER1});
  module.classValueDcrIdE = 1234;
  EXPECT_EQ(Parse<vcl_MultiClassifierModule>(test_support::BinaryOf(module)).classValueDcrIdE,
            1234);
}

ebs_ObjectSSet Selection(const char* type) {
  ebs_ObjectSSet selection;
  selection.set("type", ebs_StringObj(type));
  return selection;
}

TEST(AttributeVector, MapsPresentAttributesAndDefaultsAbsentOnes) {
  ebs_ObjectSSet attributes;
  attributes.set("age", ebs_FloatObj(40));
  attributes.set("smile", ebs_FloatObj(0.5f));

  ebs_ObjectArr selections;
  selections.append(Selection("smile"));  // raw
  ebs_ObjectSSet scaled = Selection("age");
  scaled.set("map", vop_LogitSclOp(1, -40, 0, 1));
  selections.append(scaled);
  ebs_ObjectSSet scripted = Selection("age");
  scripted.set("map", ebs_StringObj("x * 2 + 1"));
  scripted.set("default", ebs_FloatObj(30));  // present, so unused
  selections.append(scripted);
  ebs_ObjectSSet fallback = Selection("light-x");
  fallback.set("default", ebs_IntObj(30));
  fallback.set("map", ebs_StringObj("x * 2"));  // absent, so not applied
  selections.append(fallback);

  const ets_FloatVec vec = vcl_attrVec(attributes, selections);
  ASSERT_EQ(vec.size(), 4);
  EXPECT_EQ(vec[0], 0.5f);
  EXPECT_FLOAT_EQ(vec[1], 0.5f);
  EXPECT_FLOAT_EQ(vec[2], 81);
  EXPECT_EQ(vec[3], 30);

  ebs_ObjectArr required;
  required.append(Selection("pan"));
  EXPECT_TOOLKIT_ERROR(vcl_attrVec(attributes, required),
                       "Selection '0': Required attribute 'pan' not found.");
  ebs_ObjectSSet wrongMap = Selection("age");
  wrongMap.set("map", ebs_FloatObj(1));
  required[0] = wrongMap;
  EXPECT_TOOLKIT_ERROR(vcl_attrVec(attributes, required),
                       "Selection '0' (age): 'map' contains invalid operator (ebs_FloatObj)");
  required[0] = ebs_FloatObj(1);
  EXPECT_TOOLKIT_ERROR(vcl_attrVec(attributes, required), "selection '0' must be ebs_ObjectSSet");
}

TEST(AllAttributes, GathersPoseEyeDistanceLightAgeAndScores) {
  epi_CommonDCR carrier = FaceCarrier();
  carrier.set<ebs_FloatArr>(epi_LIGHT_INFO) = ebs_FloatArr{1, 2, 3, 4, 5};
  carrier.setObject(epi_AGE, ebs_FloatObj(33));
  carrier.set<ebs_ObjectSSet>(epi_ATTRIBUTES).set("age", ebs_FloatObj(35));
  ebs_ObjectSSet attributes;
  attributes.set("stale", ebs_FloatObj(1));
  vcl_getAllAttributes(carrier, attributes, vde_CONVENTION_0);
  EXPECT_FALSE(attributes.contains("stale"));
  EXPECT_FLOAT_EQ(attributes.toFloat("tilt"), 0);
  EXPECT_FLOAT_EQ(attributes.toFloat("pan"), 0);
  EXPECT_FLOAT_EQ(attributes.toFloat("roll"), 0);
  EXPECT_FLOAT_EQ(attributes.toFloat("eye-dist"), 5);
  EXPECT_EQ(attributes.toFloat("light-x"), 1);
  EXPECT_EQ(attributes.toFloat("light-a"), 4);
  EXPECT_EQ(attributes.toFloat("age"), 35);  // the carrier's attributes win

  carrier.set<ebs_FloatArr>(epi_LIGHT_INFO) = ebs_FloatArr{1, 2, 3};
  EXPECT_TOOLKIT_ERROR(vcl_getAllAttributes(carrier, attributes, vde_CONVENTION_0),
                       "invalid light vector");
}

vcl_ScorerModule Scorer(const ebs_ObjectSSet& selection, const char* tag) {
  ebs_ObjectArr selections;
  selections.append(selection);
  vop_LinSclMap map;
  map.vecE.append(2);
  vcl_ScorerModule module;
  module.attrSelectionE = selections;
  module.scalarMapE = map;
  module.scoreTagE = tag;
  return module;
}

TEST(ScorerModule, ScoresTheSelectedAttributes) {
  epi_CommonDCR carrier = FaceCarrier();
  carrier >> BinModule(0.25f, "glasses") >> carrier;
  carrier >> Scorer(Selection("glasses"), "quality") >> carrier;
  EXPECT_EQ(carrier.confidence(), 0.5f);
  EXPECT_EQ(Attributes(carrier).toFloat("quality"), 0.5f);

  ebs_ObjectSSet age = Selection("age");
  EXPECT_TOOLKIT_ERROR(Scorer(age, "").in(FaceCarrier()), "Required attribute 'age' not found");
  age.set("default", ebs_FloatObj(30));
  epi_CommonDCR aged = FaceCarrier();
  aged >> Scorer(age, "") >> aged;
  EXPECT_EQ(aged.confidence(), 60);
  EXPECT_FALSE(aged.contains(epi_ATTRIBUTES));

  epi_CommonDCR old = FaceCarrier();
  old >> BinModule(0.25f, "<joy>") >> old;
  EXPECT_TOOLKIT_ERROR(Scorer(Selection("<joy>"), "").in(old), "Detected an old tag");

  vcl_ScorerModule broken = Scorer(age, "");
  broken.scalarMapE = vop_LogitSclOp();
  EXPECT_TOOLKIT_ERROR(broken.in(FaceCarrier()), "missing or invalid scalarMapE");
  broken.attrSelectionE.release();
  EXPECT_TOOLKIT_ERROR(broken.in(FaceCarrier()), "missing or invalid attrSelectionE");
}

TEST(ScorerModule, TextIsBracedInAnyOrder) {
  const vcl_ScorerModule module = Scorer(Selection("smile"), "quality");
  const std::string text = TextOf(module);
  EXPECT_NE(text.find("\tscore tag = \"quality\""), std::string::npos) << text;
  EXPECT_EQ(Parse<vcl_ScorerModule>(text).scoreTagE, "quality");
  const std::string start = text.substr(0, text.find("{"));
  EXPECT_EQ(Parse<vcl_ScorerModule>(start + "{\n score tag = \"q\"\n}\n").scoreTagE, "q");
  EXPECT_TOOLKIT_ERROR(Parse<vcl_ScorerModule>(start + "{\n tag = \"q\"\n}\n"), "'}' expected");
}

}  // namespace
}  // namespace pictor
