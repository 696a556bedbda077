#include <gtest/gtest.h>

#include <memory>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/vcr/face_clusterer.h"
#include "pictor/face_toolkit/vcr/threads.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::ErrorOf;

TEST(ClusteringLibrary, CreatesItsClassesByIdAndRefusesThePairRecord) {
  vcr_initLib();
  vcr_initLib();
  const std::unique_ptr<ebs_Object> clusterer(vcr_create(0x00431006));
  EXPECT_NE(dynamic_cast<vcr_Clusterer*>(clusterer.get()), nullptr);
  for (uint32_t id = 0x00431001; id <= 0x0043100C; ++id) {
    if (id == 0x00431007) continue;
    EXPECT_NE(std::unique_ptr<ebs_Object>(vcr_create(id)), nullptr) << id;
  }
  EXPECT_EQ(ErrorOf([] { vcr_create(0x00431007); }),
            "ert_Error ebs_Object* vcr_create( uint32 classIdA ): creation of class 'vcr_IdxSim' "
            "is disabled or not implemented");
  EXPECT_EQ(ErrorOf([] { vcr_create(0x0043100D); }),
            "ert_Error ebs_Object* vcr_create( uint32 classIdA ): cannot create class of type "
            "number '4395021' class is not registred");
  EXPECT_STREQ(ebs_ClassId("vcr_IdxSim").baseName(), "dcr_NoClass");
  EXPECT_STREQ(ebs_ClassId("vcr_DistributedClusterer").baseName(), "evc_Clusterer");
}

TEST(ClusteringLibrary, AThreadPoolStoresNothing) {
  const std::string text = test_support::TextOf(vcr_ThreadPool());
  EXPECT_NE(text.find("{\n}"), std::string::npos) << text;
  test_support::Parse<vcr_ThreadPool>(text);
  EXPECT_TOOLKIT_ERROR(test_support::Parse<vcr_ThreadPool>("vcr_ThreadPool 1.00 { id = 3 }"),
                       "'}' expected");
}

}  // namespace
}  // namespace pictor
