#include "pictor/face_toolkit/epi/visual_cue.h"

#include <gtest/gtest.h>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/evc/cue_collection.h"
#include "pictor/face_toolkit/evc/float_cue.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {

// A cue image whose cue at a point is the grey there, times a factor of its class.
class GreyCueImage : public evc_CueImage {
  EBS_CLASS(GreyCueImage, evc_CueImage);

 public:
  GreyCueImage() = default;
  int32_t width() const override { return greyE.width(); }
  int32_t height() const override { return greyE.height(); }
  const evc_Cue& cue(float x, float y) const override {
    cueE.vecE = ets_FloatVec(1);
    cueE.vecE[0] = factor() * greyE.at(static_cast<int32_t>(x), static_cast<int32_t>(y));
    return cueE;
  }
  virtual float factor() const { return 1; }

  eim_ByteImage greyE;
  mutable evc_FloatCue cueE;
};

class DoubledCueImage : public GreyCueImage {
  EBS_CLASS(DoubledCueImage, GreyCueImage);

 public:
  DoubledCueImage() = default;
  float factor() const override { return 2; }
};

// Makes one of the two cue images, by its setting.
class GreyTrafo : public evc_Trafo {
  EBS_CLASS(GreyTrafo, evc_Trafo);

 public:
  GreyTrafo() = default;
  explicit GreyTrafo(bool doubled) : doubledE(doubled) {}
  bool matches(const evc_Trafo& other) const override { return false; }
  const ebs_ClassId& cueImageClassId() const override {
    return doubledE ? DoubledCueImage::staticClassId() : GreyCueImage::staticClassId();
  }
  evc_CueImage& transform(const eim_Image& image, evc_CueImage& cueImage) const override {
    ebs_checkedCast<GreyCueImage>(cueImage).greyE.assignFrom(image);
    return cueImage;
  }

  bool doubledE = false;
};

EBS_DEFINE_UNLISTED_CLASS(GreyCueImage);
EBS_DEFINE_UNLISTED_CLASS(DoubledCueImage);
EBS_DEFINE_UNLISTED_CLASS(GreyTrafo);
void GreyCueImage::describe(ebs_Schema<Self>&) {}
void DoubledCueImage::describe(ebs_Schema<Self>&) {}
void GreyTrafo::describe(ebs_Schema<Self>& s) { s.copied(&Self::doubledE); }

namespace {

using namespace test_support;

// A picture whose grey is 10 x + y, with a graph on (1, 2) and (3, 4), and image id 7.
epi_CommonDCR Frame() {
  epi_CommonDCR carrier;
  auto& image = carrier.set<eim_ByteImage>(epi_MAIN_BYTE_IMAGE);
  image.size(8, 8);
  for (int32_t y = 0; y < 8; ++y) {
    for (int32_t x = 0; x < 8; ++x) image.at(x, y) = static_cast<uint8_t>(10 * x + y);
  }
  auto& graph = carrier.set<egp_SpatialGraph>(epi_MAIN_SPATIAL_GRAPH);
  graph.appendNode(0, {1, 2, 0});
  graph.appendNode(1, {3, 4, 0});
  carrier.imageID(7);
  carrier.approved(true);
  return carrier;
}

// The greys that the stored cue holds, one per node.
std::vector<float> StoredGreys(const epi_CommonDCR& carrier, int32_t* id) {
  const auto& stored = ebs_checkedCast<evc_IdCue>(carrier.item(epi_MAIN_VISUAL_CUE));
  *id = stored.idE;
  const auto& cues = ebs_checkedCast<evc_CueArr>(stored.cue());
  std::vector<float> greys;
  for (int32_t i = 0; i < cues.size(); ++i)
    greys.push_back(ebs_checkedCast<evc_FloatCue>(cues.cue(i)).vecE[0]);
  return greys;
}

TEST(VisualCueCnvTest, StoresTheCuesAtTheNodesWithTheImageId) {
  epi_CommonDCR carrier = Frame();
  epi_VisualCueCnv converter;
  converter.trafoRefE = GreyTrafo();
  converter.in(carrier);
  int32_t id = 0;
  EXPECT_EQ(StoredGreys(carrier, &id), (std::vector<float>{12, 34}));
  EXPECT_EQ(id, 7);
}

TEST(VisualCueCnvTest, KeepsItsCueImageUntilTheTrafoNeedsAnotherClass) {
  epi_VisualCueCnv converter;
  converter.trafoRefE = GreyTrafo();
  epi_CommonDCR first = Frame();
  converter.in(first);
  const evc_CueImage* image = converter.cueImage().get();
  epi_CommonDCR second = Frame();
  ebs_checkedCast<eim_ByteImage>(second.image(epi_MAIN_BYTE_IMAGE)).at(1, 2) = 99;
  converter.in(second);
  EXPECT_EQ(converter.cueImage().get(), image);
  int32_t id = 0;
  EXPECT_EQ(StoredGreys(second, &id), (std::vector<float>{99, 34}));
  EXPECT_EQ(StoredGreys(first, &id), (std::vector<float>{12, 34}));  // each carrier has its own

  converter.trafoRefE = GreyTrafo(true);
  converter.in(second);
  EXPECT_EQ(converter.cueImage()->classId(), DoubledCueImage::staticClassId());
  EXPECT_EQ(StoredGreys(second, &id), (std::vector<float>{198, 68}));
}

TEST(VisualCueCnvTest, NamesWhatTheCarrierLacks) {
  epi_VisualCueCnv converter;
  converter.trafoRefE = GreyTrafo();
  epi_CommonDCR carrier = Frame();
  carrier.remove(epi_MAIN_SPATIAL_GRAPH);
  EXPECT_NE(ErrorOf([&] { converter.in(carrier); })
                .find("void epi_VisualCueCnv::init() const:main spatial graph missing in data "
                      "carrier"),
            std::string::npos);
  epi_CommonDCR unnamed;
  unnamed.set<eim_ByteImage>(epi_MAIN_BYTE_IMAGE).size(4, 4);
  unnamed.set<egp_SpatialGraph>(epi_MAIN_SPATIAL_GRAPH).appendNode(0, {1, 1, 0});
  unnamed.approved(true);
  EXPECT_NE(ErrorOf([&] { converter.in(unnamed); }).find("no image id information found"),
            std::string::npos);
}

TEST(VisualCueCnvTest, OldDataNamesTheClassOfTheStoredCue) {
  epi_VisualCueCnv converter;
  converter.outCueRefE = evc_IdCue();
  const std::string text = TextOf(converter);
  EXPECT_EQ(text.find("#### END OF"), std::string::npos);
  EXPECT_EQ(Parse<epi_VisualCueCnv>(BinaryOf(converter)).outCueRefE->classId(),
            evc_IdCue::staticClassId());
  std::string old = text.substr(0, text.find("out cue ref")) + "out cue name = \"evc_CueArr\"\n";
  old.replace(old.find("1.02"), 4, "1.01");
  EXPECT_EQ(Parse<epi_VisualCueCnv>(old).outCueRefE->classId(), evc_CueArr::staticClassId());
}

}  // namespace
}  // namespace pictor
