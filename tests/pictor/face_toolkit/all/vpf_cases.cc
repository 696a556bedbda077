#include <string>

#include "samples/pictor/faces/face_samples.h"
#include "tests/pictor/face_toolkit/all/round_trip_cases.h"

namespace pictor {
namespace {

// The detectors prepare themselves on reading and need a feature for that; so does the pyramid
// feature, whose text is the one within the sample pose detector.
const RoundTripSample kDetector(samples::SampleFaceDetectorText());
const RoundTripSample kPoseDetector(samples::SamplePoseDetectorText());

std::string PyramidFeatureText() {
  const std::string pose = samples::SamplePoseDetectorText();
  const size_t start = pose.find("vpf_PyramidSatFeature");
  return pose.substr(start, pose.find("end_of_list\nroll estimator") - start);
}
const RoundTripSample kPyramidFeature(PyramidFeatureText());

}  // namespace
}  // namespace pictor
