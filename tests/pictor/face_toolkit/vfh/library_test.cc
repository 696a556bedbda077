#include <gtest/gtest.h>

#include <memory>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/registry/registry.h"
#include "pictor/face_toolkit/vfh/bit_cues.h"
#include "pictor/face_toolkit/vfh/classifier_cascade.h"
#include "pictor/face_toolkit/vfh/spectral_converter.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::ErrorOf;

TEST(BitTemplateLibrary, CreatesItsBuiltClassesById) {
  const struct {
    uint32_t id;
    const char* name;
  } creatable[] = {
      {0x415001, "vfh_Converter"},
      {0x415004, "vfh_BitCue"},
      {0x41500D, "vfh_ClassifierCascade"},
      {0x415012, "vfh_AdvancedConverter"},
      {0x415013, "vfh_TwinRelator"},
      {0x415014, "vfh_TwinCue"},
      {0x415015, "vfh_TwinConverter"},
      {0x415016, "vfh_BitImgCue"},
      {0x415017, "vfh_BitImgConverter"},
      {0x415018, "vfh_BitImgRelator"},
      {0x415019, "vfh_BitImgRigid32Relator"},
      {0x41501A, "vfh_TwinArrRelator"},
      {0x41501B, "vfh_TwinCue1Relator"},
      {0x41501C, "vfh_TwinCue2Relator"},
      {0x41501D, "vfh_BitVecArrCue"},
      {0x41501E, "vfh_BitVecArrCueRelator"},
  };
  for (const auto& c : creatable) {
    const std::unique_ptr<ebs_Object> object(vfh_create(c.id));
    EXPECT_STREQ(object->className(), c.name);
    EXPECT_EQ(object->classId().id(), c.id);
  }
  const std::unique_ptr<ebs_Object> converter(vfh_create(0x415001));
  EXPECT_NE(dynamic_cast<vfh_Converter*>(converter.get()), nullptr);
  // Listed under ebs_Object, it is a scalar map all the same.
  const std::unique_ptr<ebs_Object> cascade(vfh_create(0x41500D));
  EXPECT_NE(dynamic_cast<ets_ScalarMap*>(cascade.get()), nullptr);
  EXPECT_FALSE(cascade->classId().isDerivedFrom(ets_ScalarMap::staticClassId()));
  EXPECT_EQ(vfh_BitVecArrCue::staticClassId().id(), vfh_BitVecArrCue::kClassId);
}

TEST(BitTemplateLibrary, RefusesNamesWithoutAClassAndIdsBeyondItsTable) {
  EXPECT_EQ(ErrorOf([] { vfh_create(0x415005); }),
            "ert_Error ebs_Object* vfh_create( uint32 classIdA ): creation of class "
            "'vfh_BitPatch64' is disabled or not implemented");
  EXPECT_EQ(ErrorOf([] { vfh_create(0x415000); }),
            "ert_Error ebs_Object* vfh_create( uint32 classIdA ): creation of class "
            "'vfh_NoClass' is disabled or not implemented");
  EXPECT_EQ(ErrorOf([] { vfh_create(0x415000 + 31); }),
            "ert_Error ebs_Object* vfh_create( uint32 classIdA ): cannot create class of type "
            "number '4280351' class is not registred");
  // Only the class index is looked at.
  EXPECT_EQ(ErrorOf([] { vfh_create(0x401005); }),
            "ert_Error ebs_Object* vfh_create( uint32 classIdA ): creation of class "
            "'vfh_BitPatch64' is disabled or not implemented");
}

TEST(BitTemplateLibrary, StartsOnceAndFindsItsClassesByName) {
  vfh_initLib();
  vfh_initLib();
  EXPECT_EQ(ebs_classId("vfh_TwinCue").id(), 0x415014u);
  EXPECT_STREQ(ebs_classIdOf(0x41501E).name(), "vfh_BitVecArrCueRelator");
}

}  // namespace
}  // namespace pictor
