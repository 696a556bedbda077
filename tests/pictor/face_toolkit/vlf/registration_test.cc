// The library's classes are made by class id; the atoms, the abstract bases and the classes not
// built here are refused.
#include <gtest/gtest.h>

#include <set>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/vlf/advanced_detector.h"
#include "pictor/face_toolkit/vlf/channel_arr.h"
#include "pictor/face_toolkit/vlf/channel_detector.h"
#include "pictor/face_toolkit/vlf/classifiers.h"
#include "pictor/face_toolkit/vlf/composite.h"
#include "pictor/face_toolkit/vlf/graph_merger.h"
#include "pictor/face_toolkit/vlf/local_detector.h"
#include "pictor/face_toolkit/vlf/maps.h"
#include "pictor/face_toolkit/vlf/patch.h"
#include "pictor/face_toolkit/vlf/patch_image_trafo.h"
#include "pictor/face_toolkit/vlf/pose_estimator.h"
#include "pictor/face_toolkit/vlf/quad_wave_features.h"
#include "pictor/face_toolkit/vlf/rect_feature.h"
#include "pictor/face_toolkit/vlf/single_local_detector.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

constexpr uint32_t kFirstId = 4345856;  // branch 1, library 37

TEST(Registration, ClassesAreMadeByIdAndTheRestIsRefused) {
  vlf_initLib();
  vlf_initLib();
  for (const ebs_ClassId* kind : {&vlf_Patch::staticClassId(),
                                  &vlf_Opinion::staticClassId(),
                                  &vlf_Sequence::staticClassId(),
                                  &vlf_PatchSize::staticClassId(),
                                  &vlf_CompactRectFeature::staticClassId(),
                                  &vlf_CompactQuadFeature::staticClassId(),
                                  &vlf_CompactWaveFeature::staticClassId(),
                                  &vlf_Specs::staticClassId(),
                                  &vlf_AngleMap::staticClassId(),
                                  &vlf_MclRegSclMap::staticClassId(),
                                  &vlf_PatchImageTrafo::staticClassId(),
                                  &vlf_Branch::staticClassId(),
                                  &vlf_Tree::staticClassId(),
                                  &vlf_ChannelDetector::staticClassId(),
                                  &vlf_LocalDetector::staticClassId(),
                                  &vlf_ChannelArr::staticClassId(),
                                  &vlf_AdvancedDetector::staticClassId(),
                                  &vlf_SingleLocalDetector::staticClassId(),
                                  &vlf_BinClassifier::staticClassId(),
                                  &vlf_BinSymClassifier::staticClassId(),
                                  &vlf_MultiClassifier::staticClassId(),
                                  &vlf_SelectiveGraphMerger::staticClassId(),
                                  &vlf_TwoPointPoseEstimator::staticClassId()}) {
    const ebs_ObjectPtr created(ebs_ObjectPtr::adopt(vlf_create(kind->id())));
    ASSERT_NE(created.get(), nullptr) << kind->name();
    EXPECT_EQ(created->classId().id(), kind->id());
  }
  EXPECT_EQ(vlf_Patch::staticClassId().id(), kFirstId + 2);
  EXPECT_EQ(vlf_Tree::staticClassId().id(), kFirstId + 25);
  EXPECT_EQ(vlf_ChannelDetector::staticClassId().id(), kFirstId + 13);
  EXPECT_EQ(vlf_AdvancedDetector::staticClassId().id(), kFirstId + 17);
  EXPECT_EQ(vlf_SingleLocalDetector::staticClassId().id(), kFirstId + 23);
  EXPECT_EQ(vlf_BinClassifier::staticClassId().id(), kFirstId + 18);
  EXPECT_EQ(vlf_BinSymClassifier::staticClassId().id(), kFirstId + 19);
  EXPECT_EQ(vlf_MultiClassifier::staticClassId().id(), kFirstId + 22);
  EXPECT_EQ(vlf_SelectiveGraphMerger::staticClassId().id(), kFirstId + 26);
  EXPECT_EQ(vlf_TwoPointPoseEstimator::staticClassId().id(), kFirstId + 27);
  EXPECT_TOOLKIT_ERROR(vlf_create(kFirstId + 1), "creation of class 'vlf_Feature' is disabled");
  EXPECT_TOOLKIT_ERROR(vlf_create(kFirstId + 6), "class 'vlf_CompactRectData' is disabled");
  EXPECT_TOOLKIT_ERROR(vlf_create(kFirstId + 33), "class 'vlf_Tracer' is disabled");
  EXPECT_TOOLKIT_ERROR(vlf_create(kFirstId + 0), "class 'vlf_NoClass' is disabled");
  EXPECT_TOOLKIT_ERROR(vlf_create(kFirstId + 36),
                       "cannot create class of type number '4345892' class is not registred");
}

TEST(Registration, EveryRowOfTheTableButTheAtomsAndAbstractBasesIsMade) {
  vlf_initLib();
  const std::set<uint32_t> refused = {0, 1, 6, 8, 10, 33};
  for (uint32_t index = 0; index < 36; ++index) {
    SCOPED_TRACE(index);
    if (refused.count(index)) {
      EXPECT_TOOLKIT_ERROR(vlf_create(kFirstId + index), "is disabled or not implemented");
      continue;
    }
    const ebs_ObjectPtr created(ebs_ObjectPtr::adopt(vlf_create(kFirstId + index)));
    ASSERT_NE(created.get(), nullptr);
    EXPECT_EQ(created->classId().id(), kFirstId + index);
  }
}

}  // namespace
}  // namespace pictor
