#include <gtest/gtest.h>

#include <memory>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/registry/registry.h"
#include "pictor/face_toolkit/vfv/image_trafo_fvcs.h"
#include "pictor/face_toolkit/vfv/normalised_face_fvcs.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::ErrorOf;

constexpr uint32_t kFirstId = 4358144;  // branch 1, library 40

TEST(FeatureVectorLibrary, CreatesItsClassesById) {
  vfv_initLib();
  const char* const creatable[] = {
      nullptr,
      "vfv_CueInfo",
      nullptr,
      "vfv_CueInfoList",
      nullptr,
      "vfv_SymCueModel",
      "vfv_CompactFvc",
      "vfv_Gabor",
      "vfv_AdvancedFvc",
      "vfv_PatchFvc",
      "vfv_ImageTrafoFixedPatchFvc",
      "vfv_ImageTrafoFixedGaborFvc",
      "vfv_ImageTrafoMappedPatchFvc",
      "vfv_ImageTrafoMappedGaborFvc",
      "vfv_ImageTrafoCueModelFvc",
  };
  for (uint32_t index = 0; index < 15; ++index) {
    if (!creatable[index]) continue;
    const std::unique_ptr<ebs_Object> object(vfv_create(kFirstId + index));
    EXPECT_STREQ(object->className(), creatable[index]);
    EXPECT_EQ(object->classId().id(), kFirstId + index);
  }
  const std::unique_ptr<ebs_Object> advanced(vfv_create(4358152));
  const auto* fvc = dynamic_cast<const vfv_AdvancedFvc*>(advanced.get());
  ASSERT_NE(fvc, nullptr);
  EXPECT_EQ(fvc->eyeDistanceE, 50);
  EXPECT_TRUE(fvc->histEqualizationE);
  EXPECT_EQ(fvc->maxGaborDepthAngleE, 200);
  EXPECT_EQ(fvc->weightExpE, 1);
}

TEST(FeatureVectorLibrary, RefusesAbstractClassesAndIdsBeyondItsTable) {
  vfv_initLib();
  for (const auto& [index, name] :
       {std::pair{0u, "vfv_NoClass"}, {2u, "vfv_CueModel"}, {4u, "vfv_CueModelFvc"}}) {
    EXPECT_EQ(
        ErrorOf([id = kFirstId + index] { vfv_create(id); }),
        std::string("ert_Error ebs_Object* vfv_create( uint32 classIdA ): creation of class '") +
            name + "' is disabled or not implemented");
  }
  EXPECT_EQ(ErrorOf([] { vfv_create(kFirstId + 15); }),
            "ert_Error ebs_Object* vfv_create( uint32 classIdA ): cannot create class of type "
            "number '4358159' class is not registred");
}

TEST(FeatureVectorLibrary, StartsOnceAndKnowsTheBasesOfItsClasses) {
  vfv_initLib();
  vfv_initLib();
  const ebs_ClassId& compact = ebs_classId("vfv_CompactFvc");
  EXPECT_EQ(compact.id(), 4358150u);
  EXPECT_TRUE(compact.isDerivedFrom(vfr_FeatureVectorCreator::staticClassId()));
  EXPECT_TRUE(compact.isDerivedFrom(vcv_FeatureVectorCreator::staticClassId()));
  EXPECT_TRUE(ebs_classId("vfv_SymCueModel").isDerivedFrom(vfv_CueModel::staticClassId()));
  EXPECT_STREQ(ebs_classIdOf(4358158).name(), "vfv_ImageTrafoCueModelFvc");
}

}  // namespace
}  // namespace pictor
