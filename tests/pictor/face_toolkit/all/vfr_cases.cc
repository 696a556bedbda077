#include "tests/pictor/face_toolkit/all/round_trip_cases.h"

namespace pictor {
namespace {

const RoundTripSample kSamples[] = {
    RoundTripSample("vfr_SimMapClusterRelator 1.00 cluster relator = vfr_StdClusterRelator 1.00 "
                    "compare clusters pairs cap = 100 compare clusters norm = vfr_SIM_NORM_AVG "
                    "compare to cluster norm = vfr_SIM_NORM_MAX apply to compareClusters = true "
                    "apply to compareToCluster = false cluster size cap = 100 a = 0.2 b = 0.05 "
                    "t min = 0.3 t max = 0.7"),
};

const RoundTripException kExceptions[] = {
    {"vfr_SowGrowClusterRelator", "deprecated: written, but never read"},
    {"vfr_AdvancedSowGrowRelator", "deprecated: written, but never read"},
};

}  // namespace
}  // namespace pictor
