#include "tests/pictor/face_toolkit/all/round_trip_cases.h"

namespace pictor {
namespace {

const RoundTripSample kSamples[] = {
    RoundTripSample("vfs_WindowSimNormer 1.00 min sim = 0.25 max sim = 0.75 sim normer = "
                    "vfs_L1SimNormer 1.00 factor = 0.5"),
    RoundTripSample("vfs_SimNormerArr 1.00 arr = ebs_ObjectArr size = 2 vfs_AvgSimNormer 1.00 "
                    "vfs_StdDevSimNormer 1.00 factor = 0.2"),
    RoundTripSample(
        R"(vfs_LdpMap 1.03 vec arr = ebs_ObjectArr size = 1 ets_FloatVec size = 2 ( 1, 0 )
        diag arr = ebs_FloatArr size = 1 ( 2 ) complementary = false
        vec = ets_FloatVec size = 2 ( 1, 1 ) bijective = true)"),
    RoundTripSample("vfs_CascadeMap 1.00 map arr = ebs_ObjectArr size = 1 vfs_KernelScalarMap "
                    "1.00 kernel = NULL vec = ets_FloatVec size = 1 ( 1 ) thr arr = ebs_FloatArr "
                    "size = 1 ( 0.5 )"),
    RoundTripSample("vfs_SplitMap 1.00 offs 1 = 0 size 1 = 2 offs 2 = 1 size 2 = 1 map 1 = "
                    "vfs_IdentityMap 1.00 map 2 = vfs_PolarMap 1.00 to polar = false"),
};

}  // namespace
}  // namespace pictor
