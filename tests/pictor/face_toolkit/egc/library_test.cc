#include <gtest/gtest.h>

#include <memory>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/registry/registry.h"
#include "pictor/face_toolkit/egc/compact_cue_arrs.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

TEST(GaborCueLibraryTest, CreatesItsClassesByIdAndRefusesOthers) {
  egc_initLib();
  egc_initLib();
  const ebs_ObjectPtr jet = ebs_ObjectPtr::adopt(egc_create(0x16007));
  EXPECT_STREQ(jet->className(), "egc_APhCue");
  EXPECT_EQ(static_cast<const egc_APhCue&>(*jet).size(), 0);
  const ebs_ObjectPtr reduced = ebs_ObjectPtr::adopt(egc_create(0x16022));
  EXPECT_EQ(static_cast<const egc_APhReducedCueArr&>(*reduced).absBits(), 14);
  EXPECT_EQ(static_cast<const egc_APhReducedCueArr&>(*reduced).phsBits(), 16);

  for (uint32_t id = 0x16001; id <= 0x16022; ++id) {
    EXPECT_EQ(ebs_ObjectPtr::adopt(egc_create(id))->classId().id(), id) << std::hex << id;
  }

  EXPECT_TOOLKIT_ERROR(egc_create(0x16000), "creation of class 'egc_NoClass' is disabled");
  EXPECT_TOOLKIT_ERROR(egc_create(0x16023), "cannot create class of type number '90147'");
  EXPECT_TOOLKIT_ERROR(egc_create(0x15007), "creation of class 'egc_APhCue' is disabled");
  EXPECT_STREQ(ebs_ClassId("egc_DispGraphImageRelator").baseName(), "evc_GraphImageRelator");
}

}  // namespace
}  // namespace pictor
