#include "pictor/face_toolkit/vcv/creators.h"

#include <gtest/gtest.h>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/ets/linear/maps.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {

// Gives `length` copies of its confidence.
class FixedFvc : public vcv_FeatureVectorCreator {
  EBS_CLASS(FixedFvc, vcv_FeatureVectorCreator);

 public:
  FixedFvc() = default;
  FixedFvc(int32_t length, float confidence) : lengthE(length), confidenceE(confidence) {}
  float process(const eim_Image&, const egp_SpatialGraph&, ets_FloatVec& vec) const override {
    vec.size(lengthE);
    vec.fill(confidenceE);
    return confidenceE;
  }

  int32_t lengthE = 0;
  float confidenceE = 0;
};

EBS_DEFINE_UNLISTED_CLASS(FixedFvc);
void FixedFvc::describe(ebs_Schema<Self>& s) {
  s.copied(&Self::lengthE);
  s.copied(&Self::confidenceE);
}

namespace {

using test_support::Parse;
using test_support::TextOf;

TEST(FvcCatArrTest, JoinsTheVectorsAndAveragesTheConfidences) {
  const eim_ByteImage image;
  const egp_SpatialGraph graph;
  vcv_FvcCatArr joined;
  ets_FloatVec vec = {1};
  EXPECT_EQ(joined.process(image, graph, vec), 0);
  EXPECT_EQ(vec.size(), 0);

  joined.arrE.append(FixedFvc(1, 1));
  joined.arrE.append(FixedFvc(3, 0.5f));
  EXPECT_EQ(joined.process(image, graph, vec), 0.75f);
  EXPECT_EQ(vec, (ets_FloatVec{1, 0.5f, 0.5f, 0.5f}));

  ets_Normalizer unit;
  joined.vecMapE = unit;
  joined.process(image, graph, vec);
  EXPECT_FLOAT_EQ(vec.sqrNorm(), 1);

  // The check of reading is not repeated: an element of another class fails where it is used.
  joined.arrE.append(ets_FloatVec{1});
  EXPECT_TOOLKIT_ERROR(joined.process(image, graph, vec),
                       "cannot cast 'ets_FloatVec&' to 'vcv_FeatureVectorCreator&'");
}

TEST(FvcCatArrTest, ReadsWithoutAMapAndRefusesOtherObjects) {
  const auto read =
      Parse<vcv_FvcCatArr>("vcv_FvcCatArr 1.00\narr =     " + TextOf(ebs_ObjectArr()));
  EXPECT_EQ(read.arrE.size(), 0);
  EXPECT_TRUE(read.vecMapE.empty());

  ebs_ObjectArr strange;
  strange.append(ets_FloatVec{1});
  EXPECT_TOOLKIT_ERROR(Parse<vcv_FvcCatArr>("vcv_FvcCatArr 1.00\narr =     " + TextOf(strange)),
                       "void vcv_FvcCatArr::checkConsistency() const:\ninvalid fvc object "
                       "'ets_FloatVec' in arrE[ 0 ]\n");
  // An empty element is named, not followed.
  ebs_ObjectArr gap;
  gap.append();
  vcv_FvcCatArr withGap;
  withGap.arrE = gap;
  EXPECT_TOOLKIT_ERROR(withGap.checkConsistency(), "invalid fvc object 'NULL' in arrE[ 0 ]\n");
  vcv_FvcCatArr mapped;
  mapped.vecMapE = ets_FloatVec{1};
  EXPECT_TOOLKIT_ERROR(Parse<vcv_FvcCatArr>(TextOf(mapped)), "invalid vecMapE 'ets_FloatVec'");
}

}  // namespace
}  // namespace pictor
