#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/vqc/converter.h"
#include "pictor/face_toolkit/vqc/cue_creator.h"
#include "pictor/face_toolkit/vqc/quantizer.h"
#include "pictor/face_toolkit/vqc/relators.h"
#include "pictor/face_toolkit/vqc/vector_maps.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::ErrorOf;

TEST(CompactTemplateLibrary, CreatesEachOfItsClassesById) {
  const char* const names[] = {"vqc_Converter",
                               "vqc_Cue",
                               "vqc_Relator",
                               "vqc_Quantizer",
                               "vqc_VecMapArrChnVecMap",
                               "vqc_VecMapPrlArrVecMap",
                               "vqc_SubVecMap",
                               "vqc_PrjVecMap",
                               "vqc_L2NormVecMap",
                               "vqc_PairAvgVecMap",
                               "vqc_AddVecMap",
                               "vqc_ScaleVecMap",
                               "vqc_IdentityVecMap",
                               "vqc_Fd2AbsVecMap",
                               "vqc_CueCreator",
                               "vqc_AdvancedCue",
                               "vqc_AdvancedRelator"};
  for (uint32_t index = 1; index <= 17; ++index) {
    const std::unique_ptr<ebs_Object> object(vqc_create(4337664 + index));
    EXPECT_STREQ(object->className(), names[index - 1]);
    EXPECT_EQ(object->classId().id(), 4337664 + index);
  }
  // The two ids that every compact template stores.
  EXPECT_EQ(vqc_Cue::staticClassId().id(), 4337666u);
  EXPECT_EQ(vqc_AdvancedCue::staticClassId().id(), 4337680u);

  const std::unique_ptr<ebs_Object> made(vqc_create(4337667));
  const auto* relator = dynamic_cast<vqc_Relator*>(made.get());
  ASSERT_NE(relator, nullptr);
  EXPECT_FALSE(relator->initialised());
  EXPECT_EQ(relator->imageStampFactorE, 1.0f);
  EXPECT_EQ(relator->imageStampThrE, 0.98f);
  EXPECT_EQ(relator->cueFormatIdE, -1);
}

TEST(CompactTemplateLibrary, RefusesOtherIds) {
  EXPECT_EQ(ErrorOf([] { vqc_create(4337664); }),
            "ert_Error ebs_Object* vqc_create( uint32 classIdA ): creation of class 'vqc_NoClass' "
            "is disabled or not implemented");
  EXPECT_EQ(ErrorOf([] { vqc_create(4337664 + 18); }),
            "ert_Error ebs_Object* vqc_create( uint32 classIdA ): cannot create class of type "
            "number '4337682' class is not registred");
  // Another library's id with a creatable row's class number creates nothing.
  for (const uint32_t id : {4341763u, 8531971u, 3u}) {
    EXPECT_EQ(ErrorOf([id] { vqc_create(id); }),
              "ert_Error ebs_Object* vqc_create( uint32 classIdA ): creation of class "
              "'vqc_Relator' is disabled or not implemented")
        << id;
  }
}

TEST(CompactTemplateLibrary, KnowsTheBasesOfItsClasses) {
  vqc_initLib();
  vqc_initLib();  // a second start changes nothing
  EXPECT_TRUE(vqc_CueCreator::staticClassId().isDerivedFrom(vcv_CueCreator::staticClassId()));
  EXPECT_TRUE(vqc_Converter::staticClassId().isDerivedFrom(ebs_ClassId("epi_Module")));
  EXPECT_TRUE(vqc_AdvancedRelator::staticClassId().isDerivedFrom(evc_Relator::staticClassId()));
  EXPECT_TRUE(vqc_Fd2AbsVecMap::staticClassId().isDerivedFrom(ets_VectorMap::staticClassId()));
  EXPECT_TRUE(ebs_ClassId("vqc_Quantizer").isDerivedFrom(ebs_Object::staticClassId()));
}

}  // namespace
}  // namespace pictor
