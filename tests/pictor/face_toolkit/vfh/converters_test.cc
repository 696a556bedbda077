#include "pictor/face_toolkit/vfh/converters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ets/linear/maps.h"
#include "pictor/face_toolkit/evc/float_cue.h"
#include "pictor/face_toolkit/evc/wrapper_cues.h"
#include "pictor/face_toolkit/vfh/bit_img_cue.h"
#include "pictor/face_toolkit/vfh/face_normalisation.h"
#include "pictor/face_toolkit/vfs/image_projector.h"
#include "tests/pictor/face_toolkit/vfh/pictures.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {

// Adds the same value to every element.
class OffsetMap : public ets_VectorMap {
  EBS_CLASS(OffsetMap, ets_VectorMap);

 public:
  OffsetMap() = default;
  explicit OffsetMap(float offset) : offsetE(offset) {}
  const ets_VectorMap& map(const ets_FloatVec& in, ets_FloatVec& out) const override {
    out = in;
    for (float& value : out) value += offsetE;
    return *this;
  }
  float offsetE = 0;
};

EBS_DEFINE_UNLISTED_CLASS(OffsetMap);
void OffsetMap::describe(ebs_Schema<Self>& s) { s.field("offset = ", &Self::offsetE); }

namespace {

constexpr int32_t kPatchBit = 3;

// Eyes 40 pixels apart, corners 10 (upper left) and 11 (lower right), and patch nodes.
egp_SpatialGraph Reference() {
  egp_SpatialGraph graph;
  graph.appendNode(0, ets_Float3DVec(40, 50, 0));
  graph.appendNode(1, ets_Float3DVec(80, 50, 0));
  graph.appendNode(10, ets_Float3DVec(20, 30, 0));
  graph.appendNode(11, ets_Float3DVec(100, 110, 0));
  graph.appendNode(2, ets_Float3DVec(60, 70, 0));
  for (const int32_t index : {0, 1, 4}) graph.node(index).bfE.setBit(kPatchBit);
  return graph;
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

const evc_Cue& StoredCue(const epi_CommonDCR& carrier) {
  const auto& stored = ebs_checkedCast<evc_IdCue>(carrier.item(epi_MAIN_VISUAL_CUE));
  EXPECT_EQ(stored.idE, 7);
  return stored.cue();
}

vfh_BitImgConverter BitImgConverter() {
  vfh_BitImgConverter converter;
  converter.refGraphE = Reference();
  converter.eyeDistanceE = 40;
  converter.ulcIdE = 10;
  converter.llcIdE = 11;
  converter.warpGraphE = false;
  converter.filterRadiusE = 2;
  return converter;
}

TEST(FaceNormalisation, ScalesTheReferenceAboutItsMeanAndTakesTheRegion) {
  const egp_SpatialGraph reference = Reference();
  const epi_CommonDCR carrier = Carrier(NoisePicture(1, 200, 200), reference);
  const char* const signature = "void test()";

  // Eye distance 20 halves the graph about the mean of its nodes, (52, 62).
  vfh_Region corners;
  corners.upperLeftId = 10;
  corners.lowerRightId = 11;
  const vfh_NormalisedFace halved =
      vfh_normaliseFace(carrier, reference, 20, false, corners, signature);
  EXPECT_EQ(halved.picture.width(), 40);
  EXPECT_EQ(halved.picture.height(), 40);
  const float upperLeftX = 52 + (20 - 52) * 0.5f;
  const float upperLeftY = 62 + (30 - 62) * 0.5f;
  EXPECT_FLOAT_EQ(halved.graph.node(0).posE.x, 52 + (40 - 52) * 0.5f - upperLeftX);
  EXPECT_FLOAT_EQ(halved.graph.node(0).posE.y, 62 + (50 - 62) * 0.5f - upperLeftY);
  EXPECT_FLOAT_EQ(halved.graph.node(2).posE.x, 0);

  // The patch box: patch nodes span (40, 50) to (80, 70), widened by 8 to a 56 x 36 region.
  vfh_Region box;
  box.rule = vfh_Region::kPatchBox;
  box.patchWidth = 16;
  box.patchBit = kPatchBit;
  const vfh_NormalisedFace warped = vfh_normaliseFace(carrier, reference, 40, true, box, signature);
  EXPECT_EQ(warped.picture.width(), 56);
  EXPECT_EQ(warped.picture.height(), 36);
  EXPECT_FLOAT_EQ(warped.graph.node(0).posE.x, 8);
  EXPECT_FLOAT_EQ(warped.graph.node(0).posE.y, 8);
  const vfh_NormalisedFace rigid = vfh_normaliseFace(carrier, reference, 40, false, box, signature);
  EXPECT_EQ(rigid.picture.width(), 72);
  EXPECT_EQ(rigid.picture.height(), 52);
  EXPECT_NEAR(rigid.graph.node(0).posE.x, 16, 1e-3);
  box.patchWidth = 15;  // half of it is 7: 54 x 34, and 69 x 49 with the margin
  EXPECT_EQ(vfh_normaliseFace(carrier, reference, 40, true, box, signature).picture.width(), 54);
  EXPECT_EQ(vfh_normaliseFace(carrier, reference, 40, false, box, signature).picture.height(), 49);

  egp_SpatialGraph eyeless = reference;
  eyeless.node(0).idE = 5;
  EXPECT_TOOLKIT_ERROR(vfh_normaliseFace(carrier, eyeless, 40, true, box, signature),
                       "void test():\nreference graph has no eye nodes");
  corners.lowerRightId = 12;
  EXPECT_TOOLKIT_ERROR(vfh_normaliseFace(carrier, reference, 40, true, corners, signature),
                       "reference graph has no node with id 12");
  box.patchBit = 9;
  EXPECT_TOOLKIT_ERROR(vfh_normaliseFace(carrier, reference, 40, true, box, signature),
                       "reference graph has no patch nodes");

  // Eyes at one place cannot be scaled to a distance; corners that cross leave no region.
  egp_SpatialGraph oneEyed = reference;
  oneEyed.node(1).posE = oneEyed.node(0).posE;
  EXPECT_TOOLKIT_ERROR(vfh_normaliseFace(carrier, oneEyed, 40, true, corners, signature),
                       "reference graph's eye nodes coincide");
  corners.upperLeftId = 11;
  corners.lowerRightId = 10;
  EXPECT_TOOLKIT_ERROR(vfh_normaliseFace(carrier, reference, 40, true, corners, signature),
                       "template region of -80 x -80 pixels");
}

TEST(BitImgConverter, BinarisesTheFaceAsItLiesInTheTemplateFrame) {
  // The landmarks already lie where the template frame has them, shifted by the upper-left
  // corner (20, 30): the rigid warp is a translation and the template is that section.
  const eim_ByteImage picture = NoisePicture(2, 150, 150);
  const egp_SpatialGraph landmarks = Reference();
  const vfh_BitImgConverter converter = BitImgConverter();
  converter.in(Carrier(picture, landmarks));
  const epi_CommonDCR result = converter.out();
  const auto& cue = ebs_checkedCast<vfh_BitImgCue>(StoredCue(result));

  vfh_BitImgCue expected;
  expected.create(vfh_section(picture, 20, 30, 80), 2);
  EXPECT_EQ(cue.widthE, 80);
  ASSERT_EQ(cue.imageE.size(), expected.imageE.size());
  int32_t differing = 0;
  for (int32_t y = 0; y < 80; ++y) {
    for (int32_t x = 0; x < 80; ++x) differing += cue.bit(x, y) != expected.bit(x, y);
  }
  EXPECT_LE(differing, 4);  // a pixel may round the other way at its window's mean
  const auto& stored = cue.refGraphE.object<egp_SpatialGraph>();
  EXPECT_NEAR(stored.node(0).posE.x, 20, 1e-3);
  EXPECT_NEAR(stored.node(0).posE.y, 20, 1e-3);

  // Radius 0 sets no bit; without store graph the cue has none.
  vfh_BitImgConverter plain = converter;
  plain.filterRadiusE = 0;
  plain.storeGraphE = false;
  plain.warpImageE = true;
  plain.in(Carrier(picture, landmarks));
  const auto& blank = ebs_checkedCast<vfh_BitImgCue>(StoredCue(plain.out()));
  EXPECT_TRUE(blank.refGraphE.empty());
  for (int32_t i = 0; i < blank.imageE.size(); ++i) EXPECT_EQ(blank.imageE.data()[i], 0);
}

TEST(BitImgConverter, GatesLeaveTheCarrierWithoutAVisualCue) {
  const eim_ByteImage picture = NoisePicture(3, 150, 150);
  vfh_BitImgConverter converter = BitImgConverter();
  converter.minConfidenceE = 0.5f;
  epi_CommonDCR carrier = Carrier(picture, Reference());
  carrier.confidence(0.4f);
  carrier.setObject(epi_MAIN_VISUAL_CUE, evc_IdCue());
  converter.in(carrier);
  EXPECT_FALSE(converter.out().contains(epi_MAIN_VISUAL_CUE));

  carrier.confidence(0.6f);
  converter.minEyeDistanceE = 41;  // the landmarks' eyes are 40 apart
  converter.in(carrier);
  EXPECT_FALSE(converter.out().contains(epi_MAIN_VISUAL_CUE));
  converter.minEyeDistanceE = 40;
  converter.in(carrier);
  EXPECT_TRUE(converter.out().contains(epi_MAIN_VISUAL_CUE));
}

TEST(BitImgConverter, ReadsItsOlderVersions) {
  vfh_BitImgConverter converter = BitImgConverter();
  converter.minEyeDistanceE = 3;
  converter.minConfidenceE = 0.25f;
  const std::string text = test_support::TextOf(converter);
  EXPECT_NE(
      text.find("filter radius = 2\nstore graph = true\nmin eye distance = 3\nmin confidence = "
                "0.25\n"),
      std::string::npos)
      << text;
  std::string old = text;
  old.replace(old.find("1.02\n"), 5, "1.00\n");
  old.erase(old.find("min eye distance = "));
  const auto read = test_support::Parse<vfh_BitImgConverter>(old);
  EXPECT_EQ(read.filterRadiusE, 2);
  EXPECT_EQ(read.minEyeDistanceE, -1);
  EXPECT_EQ(read.minConfidenceE, -1);
}

// Patches of 8 pixels around the patch nodes, warped through the radial-basis map.
vfh_AdvancedConverter AdvancedConverter() {
  vfh_AdvancedConverter converter;
  converter.refGraphE = Reference();
  converter.eyeDistanceE = 40;
  converter.patchWidthE = 8;
  converter.patchBitE = kPatchBit;
  converter.warpImageE = true;
  return converter;
}

TEST(AdvancedConverter, JoinsUnitPatchVectorsAroundThePatchNodes) {
  const eim_ByteImage picture = NoisePicture(4, 150, 150);
  vfh_AdvancedConverter converter = AdvancedConverter();
  // The patch nodes span (40, 50) to (80, 70); the region starts 4 pixels before them, at
  // (36, 46), so that landmarks at their reference positions need no warp but a translation.
  converter.in(Carrier(picture, Reference()));
  const auto& cue = ebs_checkedCast<evc_FloatCue>(StoredCue(converter.out()));
  ASSERT_EQ(cue.vecE.size(), 3 * 64);
  EXPECT_EQ(cue.fermiCenterE, 0.0f);
  EXPECT_EQ(cue.fermiFactorE, 4.0f);
  EXPECT_NEAR(std::sqrt(ebs_dotProduct(cue.vecE.data(), cue.vecE.data(), cue.vecE.size())), 1.0,
              1e-5);

  // The first patch is the section around (40, 50) of the picture.
  const ets_FloatVec expected = vfs_imageVec(vfh_section(picture, 36, 46, 8));
  for (int32_t i = 0; i < 64; ++i) {
    EXPECT_NEAR(cue.vecE[i] * std::sqrt(3.0f), expected[i], 0.02f) << i;
  }
}

// Patches are cut by the section copy: past the picture's edge its edge pixels repeat.
TEST(AdvancedConverter, PatchSectionsRepeatTheEdgeBeyondThePicture) {
  const eim_ByteImage picture = NoisePicture(6, 10, 8);
  const eim_ByteImage bytes = vfh_section(picture, -2, 5, 4);
  const auto floats = vfh_section<eim_FloatImage>(picture, 8, -1, 4);
  ASSERT_EQ(bytes.width(), 4);
  ASSERT_EQ(floats.height(), 4);
  EXPECT_EQ(bytes.at(0, 0), picture.at(0, 5));
  EXPECT_EQ(bytes.at(1, 3), picture.at(0, 7));
  EXPECT_EQ(bytes.at(3, 2), picture.at(1, 7));
  EXPECT_EQ(floats.at(0, 0), picture.at(8, 0));
  EXPECT_EQ(floats.at(3, 2), picture.at(9, 1));
}

TEST(AdvancedConverter, CentresEachMappedPatchAgainButNotTheMappedWhole) {
  const eim_ByteImage picture = NoisePicture(5, 150, 150);
  vfh_AdvancedConverter converter = AdvancedConverter();
  const auto joinedOf = [&] {
    converter.in(Carrier(picture, Reference()));
    return ebs_checkedCast<evc_FloatCue>(StoredCue(converter.out())).vecE;
  };
  const ets_FloatVec plain = joinedOf();

  // A patch vector moved off its mean comes back to it, so a local offset changes nothing.
  converter.localVecMapE = OffsetMap(0.5f);
  const ets_FloatVec local = joinedOf();
  ASSERT_EQ(local.size(), plain.size());
  for (int32_t i = 0; i < plain.size(); ++i) EXPECT_NEAR(local[i], plain[i], 1e-6) << i;

  // The map takes the three joined unit vectors, of length sqrt(3); only its result is scaled to
  // unit length.
  converter.globalVecMapE = OffsetMap(0.1f);
  const ets_FloatVec global = joinedOf();
  ets_FloatVec expected = plain;
  for (float& value : expected) value = value * std::sqrt(3.0f) + 0.1f;
  expected.normalize();
  for (int32_t i = 0; i < plain.size(); ++i) EXPECT_NEAR(global[i], expected[i], 1e-6) << i;

  converter.globalVecMapE = ebs_FloatArr();
  EXPECT_TOOLKIT_ERROR(joinedOf(), "'ebs_FloatArr' is no vector map");
}

}  // namespace
}  // namespace pictor
