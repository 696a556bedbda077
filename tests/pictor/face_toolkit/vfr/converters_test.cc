#include "pictor/face_toolkit/vfr/converters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "pictor/face_toolkit/ebs/collections/object_list.h"
#include "pictor/face_toolkit/ebs/collections/object_set.h"
#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/egc/hom_cue_arrs.h"
#include "pictor/face_toolkit/epi/common_dcr.h"
#include "pictor/face_toolkit/epi/ids.h"
#include "pictor/face_toolkit/ets/compact/compact_vec.h"
#include "pictor/face_toolkit/evc/compact_cue.h"
#include "pictor/face_toolkit/evc/std_relators.h"
#include "pictor/face_toolkit/evc/wrapper_cues.h"
#include "pictor/face_toolkit/vfr/fused_cues.h"
#include "pictor/face_toolkit/vfr/gabor_creators.h"
#include "pictor/face_toolkit/vfs/image_projector.h"
#include "pictor/face_toolkit/vop/vector_maps.h"
#include "tests/support/face_toolkit/streams.h"
#include "tests/support/face_toolkit/textures.h"

namespace pictor {

// Stores a plain float cue as the visual cue, not wrapped in an evc_IdCue.
class PlainCueModule : public epi_Module {
  EBS_CLASS(PlainCueModule, epi_Module);

 public:
  PlainCueModule() = default;
  void inProcess() const override {
    evc_FloatCue cue;
    cue.vecE = {0.6f, 0.8f};
    inputDCR().setObject(epi_MAIN_VISUAL_CUE, cue);
  }
};

EBS_DEFINE_UNLISTED_CLASS(PlainCueModule);
void PlainCueModule::describe(ebs_Schema<Self>&) {}

namespace {

using test_support::ErrorOf;
using test_support::Parse;
using test_support::TextOf;

constexpr int32_t kSide = 96;

eim_ByteImage Texture(uint32_t seed, float dx = 0, float dy = 0) {
  return test_support::BlobTexture(seed, kSide, dx, dy);
}

egp_SpatialGraph Face(float x, float y) {
  egp_SpatialGraph graph;
  graph.appendNode(0, {x - 12, y, 0});
  graph.appendNode(1, {x + 12, y, 0});
  graph.appendNode(2, {x, y + 12, 0});
  graph.appendNode(3, {x - 10, y + 22, 0});
  graph.appendNode(4, {x + 10, y + 22, 0});
  graph.appendNode(5, {x, y + 30, 0});
  return graph;
}

egc_GaborParam Bank() {
  egc_GaborParam bank;
  bank.createKArr(2, 4, 1.2, 0.5, 3.1416, 2.0);
  return bank;
}

epi_CommonDCR Carrier(const eim_ByteImage& picture, const egp_SpatialGraph& landmarks) {
  epi_CommonDCR carrier;
  carrier.approved(true);
  carrier.imageID(7);
  carrier.confidence(0.9f);
  carrier.setObject(epi_MAIN_BYTE_IMAGE, picture);
  carrier.setObject(epi_MAIN_SPATIAL_GRAPH, landmarks);
  return carrier;
}

// The template that the module stores for the face.
ebs_ObjectRef Convert(const epi_Module& module, const eim_ByteImage& picture,
                      const egp_SpatialGraph& landmarks) {
  module.in(Carrier(picture, landmarks));
  const epi_CommonDCR result = module.out();
  const auto& stored = ebs_checkedCast<evc_IdCue>(result.item(epi_MAIN_VISUAL_CUE));
  EXPECT_EQ(stored.idE, 7);
  return stored.cueRefE;
}

vfr_Converter GaborConverter() {
  vfr_Converter converter;
  converter.refGraphE = Face(40, 30);
  converter.workWidthE = 80;
  converter.gaborParamE = Bank();
  return converter;
}

ebs_ObjectSet Mapper() {
  ebs_ObjectSet mapper;
  ebs_ObjectList maps;
  vop_ScaleVecMap scale;
  scale.factorE = 2;
  maps.append(scale);
  mapper.set(1, maps);
  mapper.set(2, ebs_FloatObj(0.25f));
  mapper.set(3, ebs_FloatObj(6));
  mapper.set(4, ebs_IntObj(0x30));
  return mapper;
}

TEST(GaborConverter, StoresTheJetsOrAFloatCueOfTheirMagnitudes) {
  vfr_Converter converter = GaborConverter();
  const eim_ByteImage picture = Texture(1);
  const ebs_ObjectRef raw = Convert(converter, picture, Face(48, 30));
  const auto& jets = raw.object<egc_APhHomCueArr>();
  ASSERT_EQ(jets.size(), 6);
  ASSERT_EQ(jets.jetLength(), 8);

  converter.createAbsFloatCueE = true;
  const ebs_ObjectRef plain = Convert(converter, picture, Face(48, 30));
  const auto& cue = plain.object<evc_FloatCue>();
  ASSERT_EQ(cue.vecE.size(), 48);
  double norm = 0;
  for (int32_t i = 0; i < 48; ++i) norm += double{jets.data()[i].abs} * jets.data()[i].abs;
  for (int32_t i = 0; i < 48; ++i) {
    EXPECT_NEAR(cue.vecE[i], jets.data()[i].abs / std::sqrt(norm), 1e-6);
  }
  EXPECT_EQ(cue.formatIdE, 0);
  EXPECT_EQ(cue.fermiFactorE, evc_FloatCue().fermiFactorE);

  // The complex form: real and imaginary parts in turn, normalised; no mapper or projector.
  converter.createAbsFloatCueE = false;
  converter.createCplFloatCueE = true;
  converter.cueMapperRefE = Mapper();
  const ebs_ObjectRef complex = Convert(converter, picture, Face(48, 30));
  const auto& cpl = complex.object<evc_FloatCue>();
  ASSERT_EQ(cpl.vecE.size(), 96);
  EXPECT_NEAR(cpl.vecE.sqrNorm(), 1, 1e-5);
  const ebs_Complex first(jets.data()[5]);
  EXPECT_NEAR(cpl.vecE[10] / cpl.vecE[11], first.re / first.im, 1e-3);
}

// A projector whose vector is `size` grey values of the face's 16 x 16 patch, from `offset` on.
vfs_ImageProjector Projector(int32_t offset, int32_t size) {
  vfs_ImageProjector projector;
  auto& sub = projector.vectorMapE.create<vop_SubVecMap>();
  sub.offsE = offset;
  sub.sizeE = size;
  projector.widthE = projector.heightE = 16;
  projector.graphE = Face(8, 2);
  return projector;
}

TEST(GaborConverter, ProjectorFeaturesFollowTheJetsEachPartNormalised) {
  vfr_Converter converter = GaborConverter();
  converter.createAbsFloatCueE = true;
  ebs_ObjectList projectors;
  projectors.append(Projector(100, 3));
  projectors.append(Projector(40, 5));
  converter.imageProjectorRefE = projectors;
  const ebs_ObjectRef stored = Convert(converter, Texture(12), Face(48, 30));
  const ets_FloatVec& vec = stored.object<evc_FloatCue>().vecE;
  ASSERT_EQ(vec.size(), 48 + 8);
  EXPECT_NEAR(vec.sqrNorm(), 1, 1e-5);
  // Each part had unit length before the whole was normalised: both now have the same length.
  const float first = vec.subVec(3, 48).sqrNorm(), second = vec.subVec(5, 51).sqrNorm();
  EXPECT_GT(first, 0);
  EXPECT_NEAR(first, second, 1e-6);

  converter.ipjSubDimE = 4;
  EXPECT_EQ(Convert(converter, Texture(12), Face(48, 30)).object<evc_FloatCue>().vecE.size(), 52);
  converter.ipjSubDimE = 0;
  EXPECT_EQ(Convert(converter, Texture(12), Face(48, 30)).object<evc_FloatCue>().vecE.size(), 48);
  // A single projector works alone.
  converter.ipjSubDimE = -1;
  converter.imageProjectorRefE = Projector(0, 6);
  EXPECT_EQ(Convert(converter, Texture(12), Face(48, 30)).object<evc_FloatCue>().vecE.size(), 54);
}

TEST(GaborConverter, CueMapperMapsCutsAndQuantisesTheTemplate) {
  vfr_Converter converter = GaborConverter();
  converter.createAbsFloatCueE = true;
  converter.cueMapperRefE = Mapper();
  converter.cueFormatIdOverlayE = 0x5;
  converter.subSpaceDimE = 20;
  const eim_ByteImage picture = Texture(2);
  const ebs_ObjectRef stored = Convert(converter, picture, Face(48, 30));
  const auto& cue = stored.object<evc_FloatCue>();
  EXPECT_EQ(cue.formatIdE, 0x35);
  EXPECT_EQ(cue.fermiCenterE, 0.25f);
  EXPECT_EQ(cue.fermiFactorE, 6);
  ASSERT_EQ(cue.vecE.size(), 20);
  EXPECT_NEAR(cue.vecE.sqrNorm(), 1, 1e-5);
  EXPECT_EQ(*static_cast<const int32_t*>(converter.execute("get template id", nullptr)), 0x35);
  EXPECT_EQ(
      ebs_checkedCast<ebs_IntObj>(*converter.execute("get template id", ebs_ObjectList())).valueE,
      0x35);

  converter.subSpaceDimE = 500;  // more than there is: all 48
  EXPECT_EQ(Convert(converter, picture, Face(48, 30)).object<evc_FloatCue>().vecE.size(), 48);
  converter.subSpaceDimE = -3;
  EXPECT_EQ(Convert(converter, picture, Face(48, 30)).object<evc_FloatCue>().vecE.size(), 0);

  converter.subSpaceDimE = -1;
  converter.cueBitsE = 8;
  const ebs_ObjectRef compact = Convert(converter, picture, Face(48, 30));
  EXPECT_EQ(compact.object<evc_CompactCue>().bits(), 8);
  EXPECT_EQ(compact.object<evc_CompactCue>().formatId(), 0x35);

  // A mapper of another class is no mapper for the template id, but fails the conversion.
  converter.cueMapperRefE = ebs_IntObj(3);
  EXPECT_EQ(*static_cast<const int32_t*>(converter.execute("get template id", nullptr)), 0x5);
  EXPECT_NE(ErrorOf([&] {
              converter.in(Carrier(picture, Face(48, 30)));
            }).find("void vfr_Converter::inProcess() const:\nWrong cue mapper"),
            std::string::npos);
}

TEST(GaborConverter, RetiredFormsAndMissingPartsFail) {
  vfr_Converter converter = GaborConverter();
  converter.createAbsFloatCueE = true;
  ebs_ObjectSet mapper = Mapper();
  mapper.set(8, ebs_IntObj(0));
  converter.cueMapperRefE = mapper;
  const auto failure = [&](const epi_CommonDCR& carrier) {
    return ErrorOf([&] {
      converter.in(carrier);
      converter.out();
    });
  };
  const epi_CommonDCR face = Carrier(Texture(3), Face(48, 30));
  EXPECT_NE(failure(face).find("ebs_ObjectRef vfr_Converter::createCpsCue( const "
                               "ebs_ObjectCollection& mapArrA, const ets_FloatVec& vecA ) "
                               "const:\nfunction is no longer supported"),
            std::string::npos);
  mapper.set(9, ebs_IntObj(2));
  converter.cueMapperRefE = mapper;
  EXPECT_NE(failure(face).find("createCscCue"), std::string::npos);
  // The visual cue stays, with its id and without a template.
  const auto& visual = ebs_checkedCast<evc_IdCue>(converter.commonDCR().item(epi_MAIN_VISUAL_CUE));
  EXPECT_EQ(visual.idE, 7);
  EXPECT_TRUE(visual.cueRefE.empty());
  converter.cueMapperRefE.release();
  converter.refGraphE.release();
  EXPECT_NE(failure(face).find("reference graph missing"), std::string::npos);

  epi_CommonDCR noGraph = face;
  noGraph.remove(epi_MAIN_SPATIAL_GRAPH);
  converter = GaborConverter();
  EXPECT_NE(failure(noGraph).find("is not contained"), std::string::npos);
}

TEST(GaborConverter, ReadsEveryVersionAndCentresTheGraphOnRequest) {
  vfr_Converter converter = GaborConverter();
  converter.ipjSubDimE = 4;
  converter.cueBitsE = 12;
  const std::string text = TextOf(converter);
  EXPECT_NE(text.find("1.09\nlm ref =            ebs_ObjectRef to NULL \nref graph =         "),
            std::string::npos);
  EXPECT_NE(text.find("\ncreate abs float cue = false\ncreate cpl float cue = false\nsub space "
                      "dim = -1\ncue bits = 12\ncue format id overlay = 0\ncue mapper ref = "),
            std::string::npos);
  EXPECT_EQ(TextOf(Parse<vfr_Converter>(text)), text);

  // Version 1.03: the sub space dim, then the cue mapper, no cue bits between them.
  std::string v103 = text;
  v103.replace(v103.find("1.09"), 4, "1.03");
  for (const char* label : {"lm ref", "cue bits", "cue format id overlay", "center graph",
                            "image projector ref", "ipj sub dim"}) {
    const size_t at = v103.find(std::string("\n") + label + " =");
    v103.erase(at + 1, v103.find('\n', at + 1) - at);
  }
  vfr_Converter old;
  old.cueBitsE = 7;
  esm_InMemStream in(v103);
  old.read(in);
  EXPECT_EQ(old.cueBitsE, 7);
  EXPECT_EQ(old.workWidthE, 80);

  // Version 1.00 has the reference, scale, width, equalisation and bank only, and converts to
  // the raw jets.
  std::string v100 = text;
  v100.replace(v100.find("1.09"), 4, "1.00");
  for (const char* label : {"lm ref", "create abs float cue", "create cpl float cue",
                            "sub space dim", "cue bits", "cue format id overlay", "cue mapper ref",
                            "center graph", "image projector ref", "ipj sub dim"}) {
    const size_t at = v100.find(std::string("\n") + label + " =");
    v100.erase(at + 1, v100.find('\n', at + 1) - at);
  }
  vfr_Converter first;
  first.createAbsFloatCueE = false;
  esm_InMemStream firstIn(v100);
  first.read(firstIn);
  EXPECT_EQ(Convert(first, Texture(4), Face(48, 30)).object<egc_APhHomCueArr>().size(), 6);

  // Centring: the reference moves to (w >> 1, w >> 1); the jets are then taken elsewhere.
  vfr_Converter centred = GaborConverter();
  centred.workWidthE = 88;
  centred.refGraphE = Face(0, 0);
  centred.centerGraphE = true;
  vfr_Converter placed = GaborConverter();
  placed.workWidthE = 88;
  egp_SpatialGraph middle = Face(0, 0);
  middle.translate3D(ets_Float3DVec(44, 44, 0) - middle.center());
  placed.refGraphE = middle;
  const ebs_ObjectRef a = Convert(centred, Texture(4), Face(48, 30));
  const ebs_ObjectRef b = Convert(placed, Texture(4), Face(48, 30));
  const auto& ja = a.object<egc_APhHomCueArr>();
  const auto& jb = b.object<egc_APhHomCueArr>();
  for (int32_t i = 0; i < 48; ++i) EXPECT_FLOAT_EQ(ja.data()[i].abs, jb.data()[i].abs) << i;
}

vfr_AdvancedConverter AdvancedConverter() {
  vfr_AdvancedConverter converter;
  auto& creator = converter.featureVectorCreatorE.create<vfr_GaborFeatureVectorCreator>();
  creator.gaborParamE = Bank();
  creator.refGraphE = Face(0, 0);
  creator.eyeDistanceE = 24;
  creator.workWidthE = 80;
  return converter;
}

TEST(AdvancedConverter, StoresACompactCueOfTheCreatorsVectorByDefault) {
  vfr_AdvancedConverter converter = AdvancedConverter();
  converter.cueFormatIdE = 9;
  const ebs_ObjectRef stored = Convert(converter, Texture(5), Face(48, 30));
  const auto& cue = stored.object<evc_CompactCue>();
  EXPECT_EQ(cue.bits(), 8);
  EXPECT_EQ(cue.size(), 48);
  EXPECT_EQ(cue.formatId(), 9);
  EXPECT_EQ(cue.fermiCenterE, 0);
  EXPECT_EQ(cue.fermiFactorE, 4);
  EXPECT_EQ(*static_cast<const int32_t*>(converter.execute("get template id", nullptr)), 9);

  converter.cueBitsE = 32;
  converter.outDimE = 64;  // more than the 48 there are
  converter.fermiFactorE = 7;
  converter.cueMapperRefE = Mapper();
  const ebs_ObjectRef stored32 = Convert(converter, Texture(5), Face(48, 30));
  const auto& floats = stored32.object<evc_FloatCue>();
  EXPECT_EQ(floats.vecE.size(), 48);
  EXPECT_EQ(floats.fermiCenterE, 0.25f);
  EXPECT_EQ(floats.fermiFactorE, 7);
  converter.outDimE = 0;
  EXPECT_EQ(Convert(converter, Texture(5), Face(48, 30)).object<evc_FloatCue>().vecE.size(), 0);
}

TEST(AdvancedConverter, ObjectCueHoldsTheVectorAndItsLengthBeforeNormalising) {
  vfr_AdvancedConverter converter = AdvancedConverter();
  converter.featureVectorCreatorE.object<vfr_GaborFeatureVectorCreator>().normalizeVectorE = false;
  converter.createObjectCueE = true;
  converter.cueBitsE = 32;
  const ebs_ObjectRef stored = Convert(converter, Texture(6), Face(48, 30));
  const auto& entries = stored.object<evc_ObjectCue>().objRefE.object<ebs_ObjectSet>();
  const auto& vec = entries.objectRef(0).object<ets_FloatVec>();
  EXPECT_NEAR(vec.sqrNorm(), 1, 1e-5);
  ets_FloatVec raw;
  converter.featureVectorCreatorE.object<vfr_FeatureVectorCreator>().process(Texture(6),
                                                                             Face(48, 30), raw);
  EXPECT_NEAR(entries.objectRef(1).object<ebs_FloatObj>().valueE, std::sqrt(raw.sqrNorm()), 1e-3);
  converter.cueBitsE = 6;
  const ebs_ObjectRef compact = Convert(converter, Texture(6), Face(48, 30));
  EXPECT_EQ(compact.object<evc_ObjectCue>()
                .objRefE.object<ebs_ObjectSet>()
                .objectRef(0)
                .object<ets_CompactVec>()
                .size(),
            48);
}

TEST(AdvancedConverter, ConfidenceAndTheRetiredConfidenceCue) {
  vfr_AdvancedConverter converter = AdvancedConverter();
  converter.setConfidenceE = true;
  converter.in(Carrier(Texture(7), Face(48, 30)));
  EXPECT_EQ(converter.out().confidence(), 1.0f);

  converter.createConfCueE = true;
  EXPECT_NE(ErrorOf([&] {
              converter.in(Carrier(Texture(7), Face(48, 30)));
              converter.out();
            }).find("createConfCueE no longer suppported"),
            std::string::npos);
  // The template is stored, the confidence is not set.
  const epi_CommonDCR& carrier = converter.commonDCR();
  EXPECT_EQ(carrier.confidence(), 0.9f);
  const auto& stored = ebs_checkedCast<evc_IdCue>(carrier.item(epi_MAIN_VISUAL_CUE));
  EXPECT_FALSE(stored.cueRefE.empty());

  converter.featureVectorCreatorE.create<vop_ScaleVecMap>();
  EXPECT_NE(ErrorOf([&] {
              converter.in(Carrier(Texture(7), Face(48, 30)));
              converter.out();
            })
                .find("void vfr_AdvancedConverter::inProcess() const:\nwrong or missing feature "
                      "vector creator"),
            std::string::npos);
}

TEST(AdvancedConverter, OlderVersionsLackTheLaterFields) {
  vfr_AdvancedConverter converter;
  converter.createConfCueE = true;
  const std::string text = TextOf(converter);
  EXPECT_NE(text.find("fermi factor =           -1\nset confidence =         false\nnormalize vec "
                      "=          true\ncreate object cue =      false\ncreate conf cue =        "
                      "true\n"),
            std::string::npos);
  std::string v102 = text;
  v102.replace(v102.find("1.03"), 4, "1.02");
  for (const char* label : {"normalize vec", "create object cue"}) {
    const size_t at = v102.find(std::string("\n") + label + " =");
    v102.erase(at + 1, v102.find('\n', at + 1) - at);
  }
  vfr_AdvancedConverter old;
  old.normalizeVecE = false;
  esm_InMemStream in(v102);
  old.read(in);
  EXPECT_TRUE(old.createConfCueE);
  EXPECT_FALSE(old.normalizeVecE);
}

TEST(Converters, AShiftedFaceGivesASimilarTemplateAndAnotherTextureDoesNot) {
  vfr_Converter gabor = GaborConverter();
  gabor.createAbsFloatCueE = true;
  gabor.cueMapperRefE = Mapper();
  gabor.cueBitsE = 8;
  const vfr_AdvancedConverter advanced = AdvancedConverter();
  const epi_Module* modules[] = {&gabor, &advanced};
  for (const epi_Module* module : modules) {
    SCOPED_TRACE(module->className());
    const ebs_ObjectRef original = Convert(*module, Texture(8), Face(44, 30));
    const ebs_ObjectRef shifted = Convert(*module, Texture(8, 6, -4), Face(50, 26));
    const ebs_ObjectRef other = Convert(*module, Texture(9), Face(44, 30));
    const auto& cue = original.object<evc_CompactCue>();
    // The similarity is a logistic function of the correlation: compare its argument. Magnitudes
    // are positive, so unrelated faces still correlate.
    const auto argument = [](float sim) { return std::log(sim / (1 - sim)); };
    const float same = argument(cue.sim(shifted.object<evc_Cue>()));
    const float different = argument(cue.sim(other.object<evc_Cue>()));
    EXPECT_GT(same, different + 0.3f);

    // The exported templates, compared by the relator, rank the same way with the same scores.
    const auto exported = [](const ebs_ObjectRef& stored) {
      const auto& compact = stored.object<evc_CompactCue>();
      std::vector<uint32_t> words(compact.exportSize());
      EXPECT_EQ(compact.exportArr(words.data(), static_cast<int32_t>(words.size())),
                static_cast<int32_t>(words.size()));
      return words;
    };
    const std::vector<uint32_t> a = exported(original), b = exported(shifted), c = exported(other);
    const evc_CompactCueRelator relator;
    const auto size = [](const std::vector<uint32_t>& words) {
      return static_cast<int32_t>(words.size());
    };
    const float sameWords = relator.sim(a.data(), size(a), b.data(), size(b));
    const float differentWords = relator.sim(a.data(), size(a), c.data(), size(c));
    EXPECT_GT(argument(sameWords), argument(differentWords) + 0.3f);
    EXPECT_NEAR(argument(sameWords), same, 1e-3f);
    EXPECT_NEAR(argument(differentWords), different, 1e-3f);
  }
}

TEST(FusedConverter, BundlesTheTemplatesOfItsConvertersInListOrder) {
  vfr_Converter gabor = GaborConverter();
  gabor.createAbsFloatCueE = true;
  const vfr_AdvancedConverter advanced = AdvancedConverter();
  vfr_FusedConverter fused;
  fused.converterListE.append(gabor);
  fused.converterListE.append(advanced);
  fused.converterListE.append(PlainCueModule());
  EXPECT_NE(TextOf(fused).find("1.00\nconverter list = "), std::string::npos);

  const eim_ByteImage picture = Texture(5);
  const ebs_ObjectRef stored = Convert(fused, picture, Face(48, 30));
  const auto& cue = stored.object<vfr_FusedCue>();
  ASSERT_EQ(cue.parts(), 3);
  // Each part is the template that its converter alone stores; a plain cue is taken as it is.
  EXPECT_EQ(cue.cueArrE.object<evc_FloatCue>(0).vecE,
            Convert(gabor, picture, Face(48, 30)).object<evc_FloatCue>().vecE);
  const auto& compact = cue.cueArrE.object<evc_CompactCue>(1);
  const ebs_ObjectRef alone = Convert(advanced, picture, Face(48, 30));
  EXPECT_EQ(compact.dataArr(), alone.object<evc_CompactCue>().dataArr());
  EXPECT_EQ(cue.cueArrE.object<evc_FloatCue>(2).vecE, ets_FloatVec({0.6f, 0.8f}));

  const std::unique_ptr<ebs_Object> created(vfr_create(0x0040101D));
  EXPECT_STREQ(created->className(), "vfr_FusedConverter");

  // Without converters the fused cue has no parts; clear empties the list.
  fused.clear();
  EXPECT_EQ(fused.converterListE.size(), 0);
  EXPECT_EQ(Convert(fused, picture, Face(48, 30)).object<vfr_FusedCue>().parts(), 0);
}

TEST(FusedConverter, AFailingConverterFailsInItsOwnWords) {
  vfr_FusedConverter fused;
  fused.converterListE.append(vfr_AdvancedConverter());
  const std::string error = ErrorOf([&] { fused.in(Carrier(Texture(5), Face(48, 30))); });
  EXPECT_NE(error.find("wrong or missing feature vector creator"), std::string::npos) << error;
}

}  // namespace
}  // namespace pictor
