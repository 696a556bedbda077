#include <gtest/gtest.h>

#include <memory>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/vtp/light_estimator.h"
#include "pictor/face_toolkit/vtp/local_topology_detector.h"
#include "pictor/face_toolkit/vtp/render_image_trafo.h"
#include "pictor/face_toolkit/vtp/renderer.h"
#include "pictor/face_toolkit/vtp/topology_fit.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

constexpr uint32_t kLibraryBase = 0x42F000;

TEST(RegistrationTest, CreatesEachClassByItsId) {
  vtp_initLib();
  const struct {
    uint32_t index;
    const char* name;
  } classes[] = {{1, "vtp_Topology"},
                 {2, "vtp_Detection"},
                 {3, "vtp_TopologyFit"},
                 {4, "vtp_Mesh"},
                 {5, "vtp_Model"},
                 {6, "vtp_Renderer"},
                 {7, "vtp_RenderImageTrafo"},
                 {8, "vtp_LightEstimator"},
                 {10, "vtp_LocalTopologyDetector"}};
  for (const auto& c : classes) {
    const std::unique_ptr<ebs_Object> object(vtp_create(kLibraryBase + c.index));
    ASSERT_TRUE(object) << c.name;
    EXPECT_STREQ(object->className(), c.name);
  }
  const std::unique_ptr<ebs_Object> fit(vtp_create(kLibraryBase + 3));
  EXPECT_NE(ebs_cast<vde_PoseEstimator>(fit.get()), nullptr);
  EXPECT_TOOLKIT_ERROR(vtp_create(kLibraryBase + 9),
                       "creation of class 'vtp_Detector' is disabled or not implemented");
  EXPECT_TOOLKIT_ERROR(vtp_create(kLibraryBase + 11), "is not registred");
}

}  // namespace
}  // namespace pictor
