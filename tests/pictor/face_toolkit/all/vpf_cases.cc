#include "samples/pictor/faces/face_samples.h"
#include "tests/pictor/face_toolkit/all/round_trip_cases.h"

namespace pictor {
namespace {

// A detector prepares itself on reading and needs a feature for that.
const RoundTripSample kDetector(samples::SampleFaceDetectorText());

}  // namespace
}  // namespace pictor
