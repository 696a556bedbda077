#include <gmock/gmock.h>
#include <cmath>
#include "pictor/face_toolkit/ege/rbf_maps.h"
#include "tests/support/face_toolkit/streams.h"
namespace pictor {
namespace {
using namespace test_support;
TEST(Probe, Texts) {
  ege_RBFMap2D m;
  m.srcCluster({{1, 2}, {3, 4}, {5, 7}});
  m.dstCluster({{1, 2}, {3, 4}, {5, 8}});
  std::printf("[%s]\n", TextOf(m).c_str());
  m.type(ege_RBF_GAUSSIAN);
  ege_RBFMap2D z;
  z = m;
  ets_Float2DVec out;
  std::printf("%g %g\n", (m * ets_Float2DVec(5, 7)).x, (m * ets_Float2DVec(5, 7)).y);
}
}  // namespace
}  // namespace pictor
