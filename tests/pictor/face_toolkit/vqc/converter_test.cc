#include "pictor/face_toolkit/vqc/converter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "pictor/face_toolkit/ebs/collections/object_set.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/evc/pre_cue.h"
#include "pictor/face_toolkit/vcv/creators.h"
#include "pictor/face_toolkit/vpt/scale_pre_cue.h"
#include "pictor/face_toolkit/vqc/cue_creator.h"
#include "pictor/face_toolkit/vqc/master_graph.h"
#include "pictor/face_toolkit/vqc/quantizer.h"
#include "pictor/face_toolkit/vqc/relators.h"
#include "tests/support/face_toolkit/pre_cues/copy_pre_cue.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {

// The first pixels of the picture, and a confidence of 0.6.
class PixelFvc : public vcv_FeatureVectorCreator {
  EBS_CLASS(PixelFvc, vcv_FeatureVectorCreator);

 public:
  PixelFvc() = default;
  float process(const eim_Image& image, const egp_SpatialGraph&, ets_FloatVec& vec) const override {
    const auto& bytes = ebs_checkedCast<eim_ByteImage>(image);
    vec.size(8);
    for (int32_t i = 0; i < 8; ++i) vec[i] = bytes.data()[i];
    return 0.6f;
  }
};

// Adds a node to the graph, so that its work shows.
class NodeAddingModule : public epi_Module {
  EBS_CLASS(NodeAddingModule, epi_Module);

 public:
  NodeAddingModule() = default;
  void inProcess() const override {
    inputDCR().spatialGraph(epi_MAIN_SPATIAL_GRAPH).appendNode(77, {1, 2, 3});
  }
};

EBS_DEFINE_UNLISTED_CLASS(PixelFvc);
EBS_DEFINE_UNLISTED_CLASS(NodeAddingModule);
void PixelFvc::describe(ebs_Schema<Self>&) {}
void NodeAddingModule::describe(ebs_Schema<Self>&) {}

namespace {

constexpr char kInProcess[] = "void vqc_Converter::inProcess() const:\n";
constexpr char kExecute[] =
    "const void* vqc_Converter::execute( const ebs_String& commandA, const void* argPtrA ):\n";

template <class Action>
std::string ErrorOf(Action&& action) {
  const std::string error = test_support::ErrorOf(action);
  return error.rfind("ert_Error ", 0) == 0 ? error.substr(10) : error;
}

// A picture whose first pixels are 0, 2, 4, ..., and a graph of one node.
epi_CommonDCR Face(uint8_t step = 2) {
  epi_CommonDCR carrier;
  auto& picture = carrier.set<eim_ByteImage>(epi_MAIN_BYTE_IMAGE);
  picture.size(8, 4);
  for (int32_t i = 0; i < 32; ++i) picture.data()[i] = static_cast<uint8_t>(step * i);
  carrier.set<egp_SpatialGraph>(epi_MAIN_SPATIAL_GRAPH).appendNode(0, {1, 1, 0});
  carrier.approved(true);
  return carrier;
}

CopyPreCue PreCueOf(const epi_CommonDCR& face, int32_t id) {
  CopyPreCue kept;
  kept.imageE = ebs_checkedCast<eim_ByteImage>(face.item(epi_MAIN_BYTE_IMAGE));
  kept.graphE = ebs_checkedCast<egp_SpatialGraph>(face.item(epi_MAIN_SPATIAL_GRAPH));
  kept.idE = id;
  return kept;
}

// Quantises each of the eight values into 16 levels of width 1.
vqc_Converter Converter() {
  vqc_Converter converter;
  converter.featureVectorCreatorRefE.create<PixelFvc>();
  auto& quantizer = converter.qtzRefE.create<vqc_Quantizer>();
  quantizer.qtmExpE = 4;
  for (int32_t k = 0; k < 8; ++k) {
    quantizer.idxArrE.append(k);
    for (int32_t t = 0; t < 15; ++t) quantizer.thrArrE.append(t + 0.5f);
  }
  converter.cueFormatIdE = 6;
  converter.preCueCreatorE.create<CopyPreCueCreator>();
  return converter;
}

epi_CommonDCR Converted(const vqc_Converter& converter, const epi_CommonDCR& carrier) {
  converter.in(carrier);
  return converter.out();
}

// A relator's data set: one data word of unit weights over 4-bit values.
ebs_ObjectSet UnitWeights() {
  ebs_ObjectSet data;
  data.set(0, ebs_FloatArr(8));
  data.objectRef(0).object<ebs_FloatArr>().fill(1);
  data.set(1, ebs_IntObj(4));
  return data;
}

const vqc_Cue& CueOf(const epi_CommonDCR& carrier) {
  return ebs_checkedCast<vqc_Cue>(carrier.item(epi_MAIN_VISUAL_CUE));
}

TEST(Converter, CommandsSetTheModeAndReportTheTemplateId) {
  vqc_Converter converter = Converter();
  const auto* id = static_cast<const int32_t*>(converter.execute("get template id", nullptr));
  EXPECT_EQ(*id, 6);
  converter.cueFormatIdE = 9;
  EXPECT_EQ(*id, 9);
  const struct {
    const char* text;
    int32_t mode;
  } modes[] = {{"OUT", 1}, {"In", 2}, {"restored", 3}, {"off", 0}};
  for (const auto& m : modes) {
    converter.execute("set pretemplate mode", m.text);
    EXPECT_EQ(converter.preCueModeE, m.mode) << m.text;
  }
  EXPECT_EQ(ErrorOf([&] { converter.execute("set pretemplate mode", "outline"); }),
            std::string(kExecute) +
                "command = set pretemplate mode\nInvalid argument (outline), "
                "\"in\"|\"out\"|\"off\" expected.");
  EXPECT_EQ(ErrorOf([&] { converter.execute("set pretemplate mode", nullptr); }),
            std::string(kExecute) + "command = set pretemplate mode\nargument missing");
  EXPECT_EQ(converter.preCueModeE, 0);
  EXPECT_TRUE(converter.canExecute("get template id"));
  EXPECT_TRUE(converter.canExecute("set pretemplate mode"));
  EXPECT_FALSE(converter.canExecute("get template"));
}

TEST(Converter, OutWithoutACreatorSetsUpTheDefaultOne) {
  vqc_Converter converter = Converter();
  converter.preCueCreatorE.release();
  converter.execute("set pretemplate mode", "out");
  EXPECT_EQ(converter.preCueModeE, 1);
  const auto* creator = converter.preCueCreatorE.as<vpt_SclPreCueCreator>();
  ASSERT_NE(creator, nullptr);
  ASSERT_NE(creator->refGraphE.as<egp_SpatialGraph>(), nullptr);
  EXPECT_EQ(creator->refGraphE.as<egp_SpatialGraph>()->nodeCount(), 68);
  EXPECT_EQ(creator->refDistanceE, 60);
  EXPECT_EQ(creator->refWidthE, 200);
  EXPECT_EQ(creator->refHeightE, 240);
  EXPECT_FLOAT_EQ(creator->sclThrE, 1.2f);

  // A creator already in place is kept.
  converter.execute("set pretemplate mode", "off");
  converter.preCueCreatorE.create<CopyPreCueCreator>();
  converter.execute("set pretemplate mode", "out");
  EXPECT_NE(converter.preCueCreatorE.as<CopyPreCueCreator>(), nullptr);
}

TEST(Converter, TheDefaultCreatorStandsOnTheMasterGraph) {
  const std::string text = vqc_defaultPreCueCreatorText();
  EXPECT_EQ(
      text.find("vpt_SclPreCueCreator 1.00\nref graph =    ebs_ObjectRef to egp_SpatialGraph"), 0u)
      << text;
  EXPECT_NE(text.find("\nref distance = 60\nref center =   "), std::string::npos);
  EXPECT_NE(text.find("\nref width =    200\nref height =   240\nscl thr =      1.2\n"),
            std::string::npos);

  const egp_SpatialGraph graph = vqc_masterGraph();
  ASSERT_EQ(graph.nodeCount(), 68);
  std::vector<int32_t> ids;
  for (int32_t i = 0; i < 68; ++i) ids.push_back(graph.node(i).idE);
  std::vector<int32_t> expected;
  const auto range = [&](int32_t from, int32_t to) {
    for (int32_t id = from; id <= to; ++id) expected.push_back(id);
  };
  range(0, 6), range(9, 13), range(43, 45), range(200, 203), range(210, 210), range(220, 227);
  for (const int32_t id : {230, 231, 234, 235}) expected.push_back(id);
  range(240, 247), range(300, 307), range(312, 316), range(8001, 8005), range(8011, 8015);
  range(8021, 8025);
  EXPECT_EQ(ids, expected);
  EXPECT_EQ(graph.node(0).posE, ets_Float3DVec(-1.00067f, -0.970429f, -0.198377f));
  EXPECT_EQ(graph.node(1).posE, ets_Float3DVec(0.999333f, -0.970429f, -0.198377f));
  EXPECT_EQ(graph.node(6).posE, ets_Float3DVec(-0.000666837f, -1.04039f, -0.647401f));
  EXPECT_EQ(graph.node(7).posE, ets_Float3DVec(-0.000666778f, 0.180059f, -1.26071f));
  for (int32_t i = 0; i < 68; ++i) EXPECT_EQ(graph.node(i).bfE, egp_RawNode::kNodeFlag);
}

TEST(Converter, OffMakesTheTemplateOfTheFaceAndDropsAPreTemplate) {
  vqc_Converter converter = Converter();
  epi_CommonDCR face = Face();
  face.setObject(epi_PRE_CUE, PreCueOf(Face(1), 6));
  const epi_CommonDCR result = Converted(converter, face);
  const vqc_Cue& cue = CueOf(result);
  EXPECT_EQ(cue.dataWords()[0], 0xECA86420u);  // levels 0, 2, ..., 14
  EXPECT_EQ(cue.formatIdE, 6);
  EXPECT_EQ(cue.invNormE, 1.0f);
  EXPECT_EQ(cue.imageStampE,
            ebs_checkedCast<eim_ByteImage>(face.item(epi_MAIN_BYTE_IMAGE)).signature(32000));
  EXPECT_FALSE(result.contains(epi_PRE_CUE));
  EXPECT_FALSE(result.contains(epi_CONFIDENCE));

  // With the confidence and a norm relator.
  converter.setConfidenceE = true;
  vqc_Relator relator;
  relator.dataE = UnitWeights();
  relator.init();
  converter.normRelatorRefE = relator;
  const epi_CommonDCR normed = Converted(converter, Face());
  EXPECT_EQ(CueOf(normed).invNormE, vqc_invNorm(relator.rawSim(CueOf(normed), CueOf(normed))));
  EXPECT_NE(CueOf(normed).invNormE, 1.0f);
  EXPECT_EQ(ebs_checkedCast<ebs_FloatObj>(normed.item(epi_CONFIDENCE)).value(), 0.6f);
}

TEST(Converter, MakesTemplatesFromPreTemplates) {
  vqc_Converter converter = Converter();
  converter.lmRefE.create<NodeAddingModule>();
  // Off, with a pre-template alone: its face is decoded.
  epi_CommonDCR stored;
  stored.approved(true);
  stored.setObject(epi_PRE_CUE, PreCueOf(Face(1), 6));
  epi_CommonDCR result = Converted(converter, stored);
  EXPECT_EQ(CueOf(result).dataWords()[0], 0x76543210u);
  EXPECT_FALSE(result.contains(epi_PRE_CUE));
  EXPECT_FALSE(result.contains(epi_MAIN_BYTE_IMAGE));

  // In: the landmarker runs only on a pre-template of another format.
  converter.preCueModeE = 2;
  epi_CommonDCR withFace = Face(2);
  withFace.setObject(epi_PRE_CUE, PreCueOf(Face(1), 6));
  result = Converted(converter, withFace);
  EXPECT_EQ(CueOf(result).dataWords()[0], 0x76543210u);
  EXPECT_EQ(result.spatialGraph(epi_MAIN_SPATIAL_GRAPH).nodeCount(), 1);

  converter.preCueModeE = 3;  // restore
  epi_CommonDCR other;
  other.approved(true);
  other.setObject(epi_PRE_CUE, PreCueOf(Face(1), 5));
  other.setObject(epi_MAIN_VISUAL_CUE, vqc_Cue());
  result = Converted(converter, other);
  EXPECT_EQ(ebs_checkedCast<eim_ByteImage>(result.item(epi_MAIN_BYTE_IMAGE)).data()[3], 3);
  EXPECT_EQ(result.spatialGraph(epi_MAIN_SPATIAL_GRAPH).nodeCount(), 2);
  EXPECT_FALSE(result.contains(epi_PRE_CUE));
  EXPECT_FALSE(result.contains(epi_MAIN_VISUAL_CUE));

  converter.preCueModeE = 2;
  EXPECT_TOOLKIT_ERROR(Converted(converter, Face()),
                       std::string(kInProcess) + "pretemplate expected");
}

TEST(Converter, OutStoresAPreTemplateOfTheFormat) {
  vqc_Converter converter = Converter();
  converter.preCueModeE = 1;
  epi_CommonDCR face = Face();
  face.setObject(epi_MAIN_VISUAL_CUE, vqc_Cue());
  const epi_CommonDCR result = Converted(converter, face);
  EXPECT_FALSE(result.contains(epi_MAIN_VISUAL_CUE));
  EXPECT_TRUE(result.contains(epi_MAIN_BYTE_IMAGE));
  EXPECT_TRUE(result.contains(epi_MAIN_SPATIAL_GRAPH));
  EXPECT_EQ(ebs_checkedCast<CopyPreCue>(result.item(epi_PRE_CUE)).idE, 6);
  converter.preCueCreatorE.release();
  epi_CommonDCR converted = Face();
  converted.setObject(epi_MAIN_VISUAL_CUE, vqc_Cue());
  EXPECT_TOOLKIT_ERROR(Converted(converter, converted),
                       std::string(kInProcess) + "pre cue creator missing");
  // The failure keeps what came before it: the old template is already gone.
  EXPECT_FALSE(converter.out().contains(epi_MAIN_VISUAL_CUE));
  EXPECT_TRUE(converter.out().contains(epi_MAIN_BYTE_IMAGE));
}

TEST(Converter, RefusesWhatItCannotUse) {
  vqc_Converter noFvc = Converter();
  noFvc.featureVectorCreatorRefE.release();
  vqc_Converter wrongQtz = Converter();
  // Copying a relator prepares it, so the wrong ones carry usable data.
  wrongQtz.qtzRefE.create<vqc_Relator>().dataE = UnitWeights();
  vqc_Converter wrongRelator = Converter();
  wrongRelator.normRelatorRefE.create<vqc_AdvancedRelator>().dataE = UnitWeights();
  epi_CommonDCR floats = Face();
  floats.set<eim_FloatImage>(epi_MAIN_BYTE_IMAGE);
  epi_CommonDCR graphOnly = Face();
  graphOnly.remove(epi_MAIN_BYTE_IMAGE);
  struct Case {
    vqc_Converter converter;
    epi_CommonDCR carrier;
    std::string error;
  } cases[] = {
      {noFvc, Face(), "wrong or missing feature vector creator"},
      {wrongQtz, Face(), "wrong or missing vector quantizer"},
      {wrongRelator, Face(), "normRelatorRefE must be NULL or vqc_Relator"},
      {Converter(), floats, "face image is eim_FloatImage, not eim_ByteImage"},
      {Converter(), graphOnly, "data carrier contains no useful information for this module"},
  };
  for (const Case& c : cases) {
    EXPECT_TOOLKIT_ERROR(Converted(c.converter, c.carrier), kInProcess + c.error);
  }

  // The norm relator is checked once the cue is quantised: a quantiser that fails first says so.
  vqc_Converter wrongRelatorShortThresholds = wrongRelator;
  wrongRelatorShortThresholds.qtzRefE.object<vqc_Quantizer>().thrArrE.size(3, true);
  EXPECT_TOOLKIT_ERROR(Converted(wrongRelatorShortThresholds, Face()),
                       "thrArrE has incorrect size");
}

TEST(Converter, ReadsItsThreeVersions) {
  vqc_Converter converter = Converter();
  converter.setConfidenceE = true;
  converter.preCueModeE = 2;
  converter.preCueCreatorE.release();
  converter.featureVectorCreatorRefE.release();
  const std::string text = test_support::TextOf(converter);
  EXPECT_NE(text.find("1.02\nlm ref =                     ebs_ObjectRef to NULL"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("set confidence =             true\npre cue mode =               2\n"
                      "pre cue creator =            ebs_ObjectRef to NULL"),
            std::string::npos)
      << text;
  EXPECT_EQ(test_support::TextOf(test_support::Parse<vqc_Converter>(text)), text);
  EXPECT_EQ(
      test_support::TextOf(test_support::Parse<vqc_Converter>(test_support::BinaryOf(converter))),
      text);

  std::string old = text.substr(0, text.find("set confidence"));
  old.replace(old.rfind("1.02"), 4, "1.00");
  const vqc_Converter fromOld = test_support::Parse<vqc_Converter>(old);
  EXPECT_EQ(fromOld.preCueModeE, 0);
  EXPECT_FALSE(fromOld.setConfidenceE);
  EXPECT_TRUE(fromOld.preCueCreatorE.empty());
  EXPECT_EQ(fromOld.cueFormatIdE, 6);
}

}  // namespace
}  // namespace pictor
