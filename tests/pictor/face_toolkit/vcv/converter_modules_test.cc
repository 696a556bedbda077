#include "pictor/face_toolkit/vcv/converter_modules.h"

#include <gtest/gtest.h>

#include "pictor/face_toolkit/ebs/collections/sorted_set.h"
#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/evc/pre_cue.h"
#include "pictor/face_toolkit/vcv/creators.h"
#include "pictor/face_toolkit/vcv/models.h"
#include "tests/support/face_toolkit/pre_cues/copy_pre_cue.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {

// Makes scored cues that keep the score and the picture's width.
class WidthCueCreator : public vcv_CueCreator {
  EBS_CLASS(WidthCueCreator, vcv_CueCreator);

 public:
  WidthCueCreator() = default;
  const ebs_ClassId& templateClassId() const override { return vcv_ScoredCue::staticClassId(); }
  const ebs_ClassId& imageClassId() const override { return eim_ByteImage::staticClassId(); }
  int32_t cueFormatId() const override { return 5; }
  float process(const eim_Image& image, const egp_SpatialGraph&, float score,
                evc_Cue& cue) const override {
    auto& scored = ebs_checkedCast<vcv_ScoredCue>(cue);
    scored.score(score);
    scored.cueRefE = ebs_IntObj(image.width());
    return score;
  }
};

// Gives the carrier a confidence and widens its graph by a node.
class ScoringModule : public epi_Module {
  EBS_CLASS(ScoringModule, epi_Module);

 public:
  ScoringModule() = default;
  explicit ScoringModule(float score) : scoreE(score) {}
  void inProcess() const override {
    inputDCR().confidence(scoreE);
    inputDCR().spatialGraph(epi_MAIN_SPATIAL_GRAPH).appendNode();
  }

  float scoreE = 0;
};

EBS_DEFINE_UNLISTED_CLASS(ScoringModule);
void ScoringModule::describe(ebs_Schema<Self>& s) { s.copied(&Self::scoreE); }
EBS_DEFINE_UNLISTED_CLASS(WidthCueCreator);
void WidthCueCreator::describe(ebs_Schema<Self>&) {}

namespace {

epi_CommonDCR Face(int32_t width) {
  epi_CommonDCR carrier;
  carrier.set(epi_MAIN_BYTE_IMAGE).share(ert_make<eim_ByteImage>(width, 8));
  carrier.set<egp_SpatialGraph>(epi_MAIN_SPATIAL_GRAPH).appendNode();
  carrier.approved(true);
  return carrier;
}

vcv_ConverterModule Converter() {
  vcv_ConverterModule converter;
  converter.cueCreatorE = WidthCueCreator();
  converter.preCueCreatorE = CopyPreCueCreator();
  return converter;
}

const vcv_ScoredCue& TemplateOf(const epi_CommonDCR& carrier) {
  return ebs_checkedCast<vcv_ScoredCue>(carrier.item(epi_MAIN_VISUAL_CUE));
}

TEST(ConverterModuleTest, CommandsSetTheModeAndReportTheTemplateId) {
  vcv_ConverterModule converter;
  EXPECT_EQ(*static_cast<const int32_t*>(converter.execute("get template id", nullptr)), -1);
  converter.cueCreatorE = WidthCueCreator();
  EXPECT_EQ(*static_cast<const int32_t*>(converter.execute("get template id", nullptr)), 5);

  const struct {
    const char* text;
    int32_t mode;
  } modes[] = {{"OFF", 0}, {"In", 2}, {"restored mode", 3}, {"off", 0}};
  for (const auto& m : modes) {
    converter.execute("set pretemplate mode", m.text);
    EXPECT_EQ(converter.processModeE, m.mode) << m.text;
  }
  EXPECT_TOOLKIT_ERROR(converter.execute("set pretemplate mode", ""),
                       "command = \nInvalid argument (), \"in\"|\"out\"|\"off\"|\"restore\" "
                       "expected.");
  EXPECT_TOOLKIT_ERROR(converter.execute("set pretemplate mode", "OUT"),
                       "command = out\nThis mode is not supported by this converter module.");
  EXPECT_EQ(converter.processModeE, vcv_ConverterModule::kOut);
  EXPECT_TRUE(converter.canExecute("get template id"));
  EXPECT_FALSE(converter.canExecute("get template"));
}

TEST(ConverterModuleTest, MakesTheTemplateFromTheFaceOrItsPreTemplate) {
  vcv_ConverterModule converter = Converter();
  converter.in(Face(16));
  epi_CommonDCR result = converter.out();
  EXPECT_FLOAT_EQ(TemplateOf(result).score(), 0.7f);
  EXPECT_EQ(TemplateOf(result).cueRefE.object<ebs_IntObj>().value(), 16);
  EXPECT_FLOAT_EQ(result.confidence(), 0.7f);

  // Out: the pre-template replaces the template, and a later converter starts from it alone.
  converter.processModeE = vcv_ConverterModule::kOut;
  converter.in(result);
  result = converter.out();
  EXPECT_FALSE(result.contains(epi_MAIN_VISUAL_CUE));
  EXPECT_EQ(ebs_checkedCast<CopyPreCue>(result.item(epi_PRE_CUE)).id(), 5);
  const ebs_ObjectRef preCue = result.item(epi_PRE_CUE);
  // The modules share the carrier's items, so each run gets a carrier of its own.
  const auto stored = [&preCue] {
    epi_CommonDCR carrier;
    carrier.set(epi_PRE_CUE) = preCue;
    carrier.approved(true);
    return carrier;
  };
  vcv_ConverterModule later = Converter();
  later.in(stored());
  const epi_CommonDCR rebuilt = later.out();
  EXPECT_EQ(TemplateOf(rebuilt).cueRefE.object<ebs_IntObj>().value(), 16);
  EXPECT_FALSE(rebuilt.contains(epi_PRE_CUE));

  later.processModeE = vcv_ConverterModule::kRestore;
  later.in(stored());
  const epi_CommonDCR restored = later.out();
  EXPECT_EQ(const_cast<epi_CommonDCR&>(restored).image(epi_MAIN_BYTE_IMAGE).width(), 16);
  EXPECT_FALSE(restored.contains(epi_PRE_CUE));
}

TEST(ConverterModuleTest, RefusesCarriersWithoutWhatTheModeNeeds) {
  vcv_ConverterModule converter = Converter();
  epi_CommonDCR graphOnly;
  graphOnly.set<egp_SpatialGraph>(epi_MAIN_SPATIAL_GRAPH);
  graphOnly.approved(true);
  EXPECT_TOOLKIT_ERROR(converter.in(graphOnly),
                       "void vcv_ConverterModule::inProcess() const:\ndata carrier contains no "
                       "useful information for this module");
  converter.processModeE = vcv_ConverterModule::kIn;
  EXPECT_TOOLKIT_ERROR(converter.in(Face(8)), "pretemplate expected");
  converter.processModeE = vcv_ConverterModule::kOff;
  converter.cueCreatorE = ebs_IntObj(1);
  EXPECT_TOOLKIT_ERROR(converter.in(Face(8)), "incorrect cue creator 'ebs_IntObj'\n");
  converter.cueCreatorE.release();
  EXPECT_TOOLKIT_ERROR(converter.in(Face(8)), "cue creator missing");
}

TEST(ConverterModuleTest, TakesTheScoreFromTheTaggedAttribute) {
  vcv_ConverterModule converter = Converter();
  converter.scoreTagE = "quality";
  epi_CommonDCR face = Face(8);
  face.set<ebs_ObjectSSet>(epi_ATTRIBUTES).set("other") = ebs_FloatObj(0.2f);
  converter.in(face);
  EXPECT_FLOAT_EQ(TemplateOf(converter.out()).score(), 0.7f);
  face.set<ebs_ObjectSSet>(epi_ATTRIBUTES).set("quality") = ebs_FloatObj(0.4f);
  converter.in(face);
  EXPECT_FLOAT_EQ(TemplateOf(converter.out()).score(), 0.4f);
}

TEST(ConverterModuleTest, ScoresByTheScorerAfterTheLandmarker) {
  vcv_ConverterModule converter = Converter();
  converter.lmRefE = ScoringModule(0.3f);
  converter.in(Face(8));
  epi_CommonDCR result = converter.out();
  EXPECT_FLOAT_EQ(TemplateOf(result).score(), 0.3f);
  EXPECT_EQ(result.spatialGraph(epi_MAIN_SPATIAL_GRAPH).nodeCount(), 2);
  converter.scorerRefE = ScoringModule(0.6f);
  converter.in(Face(8));
  result = converter.out();
  EXPECT_FLOAT_EQ(TemplateOf(result).score(), 0.6f);
  EXPECT_EQ(result.spatialGraph(epi_MAIN_SPATIAL_GRAPH).nodeCount(), 3);
}

// The face rebuilt from a pre-template keeps the carrier's approval, so modules that run on
// approved faces only still refine and score it.
TEST(ConverterModuleTest, ScoresTheFaceRebuiltFromAPreTemplate) {
  vcv_ConverterModule storing = Converter();
  storing.processModeE = vcv_ConverterModule::kOut;
  storing.in(Face(12));
  const ebs_ObjectRef preCue = storing.out().item(epi_PRE_CUE);

  vcv_ConverterModule converter = Converter();
  converter.lmRefE = ScoringModule(0.3f);
  converter.scorerRefE = ScoringModule(0.6f);
  epi_CommonDCR stored;
  stored.set(epi_PRE_CUE) = preCue;
  stored.approved(true);
  converter.in(stored);
  const epi_CommonDCR result = converter.out();
  EXPECT_FLOAT_EQ(TemplateOf(result).score(), 0.6f);
  EXPECT_FLOAT_EQ(result.confidence(), 0.6f);
}

TEST(ConverterLibraryTest, CreatesItsConcreteClassesOnly) {
  vcv_initLib();
  const struct {
    uint32_t id;
    const char* name;
  } creatable[] = {{0x42E002, "vcv_ConverterModule"},     {0x42E004, "vcv_FvcCatArr"},
                   {0x42E006, "vcv_ScoredCue"},           {0x42E008, "vcv_SdkCue"},
                   {0x42E009, "vcv_SdkCueRelator"},       {0x42E00A, "vcv_ConverterPluginModule"},
                   {0x42E00B, "vcv_RelatorPluginRelator"}};
  for (const auto& c : creatable) {
    EXPECT_STREQ(ebs_ObjectPtr::adopt(vcv_create(c.id))->className(), c.name);
  }
  EXPECT_TOOLKIT_ERROR(vcv_create(0x42E001), "creation of class 'vcv_CueCreator' is disabled");
  EXPECT_TOOLKIT_ERROR(vcv_create(0x42E007), "creation of class 'vcv_Model' is disabled");
  EXPECT_TOOLKIT_ERROR(vcv_create(0x42E00C), "cannot create class of type number '4382732'");
  EXPECT_TOOLKIT_ERROR(vop_create(0x42C000), "creation of class 'vop_NoClass' is disabled");
  EXPECT_TOOLKIT_ERROR(vop_create(0x42C017), "cannot create class of type number '4374551'");
}

// A plug-in that numbers the faces it is given and returns their widths as bodies.
struct PlugIn {
  std::vector<int32_t> widths;

  static void Image(void* context, const epi_CommonDCR& carrier) {
    static_cast<PlugIn*>(context)->widths.push_back(
        const_cast<epi_CommonDCR&>(carrier).image(epi_MAIN_BYTE_IMAGE).width());
  }
  static float Cue(void* context, int32_t* id, ebs_ByteArr& body) {
    auto& self = *static_cast<PlugIn*>(context);
    *id = 3;
    body = ebs_ByteArr(static_cast<int32_t>(self.widths.front() / 4));
    self.widths.erase(self.widths.begin());
    return 0.9f;
  }
};

TEST(ConverterPluginModuleTest, WrapsThePlugInsBodiesAsSdkTemplates) {
  vcv_ConverterPluginModule module;
  EXPECT_TOOLKIT_ERROR(module.in(Face(8)), "This plugin has no connection to a parent");
  PlugIn plugIn;
  module.connect(&plugIn, PlugIn::Image, PlugIn::Cue);
  module.in(Face(20));
  epi_CommonDCR one = module.out();
  EXPECT_TRUE(one.approved());
  EXPECT_TRUE(one.contains(epi_MAIN_BYTE_IMAGE));
  const auto& cue = ebs_checkedCast<vcv_SdkCue>(one.item(epi_MAIN_VISUAL_CUE));
  EXPECT_EQ(cue.exportSize(), 7);  // 5 header words and 5 bytes in 2
  EXPECT_FLOAT_EQ(one.confidence(), 0.9f);
  // `out` clears the bit of the carrier that `in` filled; the output carrier keeps its own.
  EXPECT_TRUE(module.approved());
  EXPECT_TRUE(module.commonDCR().approved());

  // Two faces out at once cannot be matched to their carriers.
  module.in(Face(8));
  module.in(Face(16));
  const epi_CommonDCR two = module.out();
  EXPECT_FALSE(two.contains(epi_MAIN_BYTE_IMAGE));
  EXPECT_EQ(ebs_checkedCast<vcv_SdkCue>(two.item(epi_MAIN_VISUAL_CUE)).exportSize(), 6);
  EXPECT_TRUE(module.out().approved());
  EXPECT_FALSE(module.out().approved());

  module.compactHeaderE = true;
  EXPECT_TOOLKIT_ERROR(module.createCue(1, ebs_ByteArr(5)),
                       "the template body size (currently 5 bytes) must be a multiple of 4");
  EXPECT_EQ(module.createCue(1, ebs_ByteArr(8)).exportSize(), 5);
}

}  // namespace
}  // namespace pictor
