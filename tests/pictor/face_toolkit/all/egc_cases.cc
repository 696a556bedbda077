#include "tests/pictor/face_toolkit/all/round_trip_cases.h"

namespace pictor {
namespace {

const RoundTripException kSpcTrafo("egc_SpcTrafo", "a working object that has no stream form");
const RoundTripException kSpcKernel("egc_SpcKernel", "a working object that has no stream form");
const RoundTripException kFrqTrafo("egc_FrqTrafo", "a working object that has no stream form");

}  // namespace
}  // namespace pictor
