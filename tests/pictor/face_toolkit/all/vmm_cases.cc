#include "tests/pictor/face_toolkit/all/round_trip_cases.h"

namespace pictor {
namespace {

// The default map is refused when written: its ends overlap.
const RoundTripSample kLogSizeSimMap(
    "vmm_LogSizeSimMap 1.00\n{\ncluster size cap = 1000\na = 0.1\nb = 0.01\nt min = 0.2\n"
    "t max = 0.8\n}\n");

}  // namespace
}  // namespace pictor
