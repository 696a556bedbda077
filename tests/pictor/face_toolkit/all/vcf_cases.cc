#include <string>

#include "samples/pictor/faces/colour_face_samples.h"
#include "tests/pictor/face_toolkit/all/round_trip_cases.h"

namespace pictor {
namespace {

// The features need atoms for their atom streams to be covered; the detector prepares nothing on
// reading but holds both channel arrays.
const RoundTripSample kDetector(samples::SampleColourDetectorText());

std::string RectFeatureText() {
  const std::string detector = samples::SampleColourDetectorText();
  const size_t start = detector.find("vcf_RectFeature");
  return detector.substr(start, detector.find("end_of_list") - start);
}
const RoundTripSample kRectFeature(RectFeatureText());
const RoundTripSample kChannels(
    "vcf_ChannelArr 1.00\nfeature list = ebs_ObjectList\n"
    "ebs_ObjectRef to " +
    RectFeatureText() + "end_of_list\n");

constexpr const char* kSpecs =
    "specs = vcf_Specs 1.00\ntilt = 1 pan = 2 roll = 3 tilt dev = 4 pan dev = 5 roll dev = 6\n"
    "trans dev = 1 scale dev = 0.5 color format = 1\n";

const std::string kQuadText = std::string(R"(vcf_QuadFeature 1.00
patch width = 24
patch height = 24
min variance = 2
stage size arr = ebs_ShortArr size = 2 ( 1, 1 )
rej thr arr = ebs_FloatArr size = 2 ( -1, 0.5 )
fpr arr = ebs_FloatArr size = 2 ( 0.5, 0.25 )
)") + kSpecs + R"(active stages = 2
x = 1 y = 2 w = 3 h = 4 sig = 4660
color = 1
arg weight = 20 arg offset = 0.5
thr arr = (1,2,3,4,5,6,7,8,9,10,11,12,13,14,15)
act arr = (-8,-7,-6,-5,-4,-3,-2,-1,0,1,2,3,4,5,6,7)
act shift = 9

x = 0 y = 0 w = 2 h = 2 sig = 65535
color = 0
arg weight = 1 arg offset = -1
thr arr = (0,0,0,0,0,0,0,0,0,0,0,0,0,0,0)
act arr = (0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0)
act shift = 0

)";
const RoundTripSample kQuad(kQuadText);

const std::string kWaveText = std::string(R"(vcf_WaveFeature 1.00
patch width = 24
patch height = 24
min variance = 2
cols = 4
stage size arr = ebs_ShortArr size = 1 ( 1 )
acc thr arr = ebs_FloatArr size = 1 ( 9 )
rej thr arr = ebs_FloatArr size = 1 ( -1 )
fpr arr = ebs_FloatArr size = 0 ( )
)") + kSpecs + R"(active stages = 1
x = 1 y = 2 w = 3 h = 4 kx = -32 ky = 64
gauss start = 32 gauss step = 64 arg weight = 20 arg offset = 0.5
thr arr = (1,2,3,4,5,6,7,8,9,10,11,12,13,14,15)
act arr = (-8,-7,-6,-5,-4,-3,-2,-1,0,1,2,3,4,5,6,7)
act shift = 9
color = 2

)";
const RoundTripSample kWave(kWaveText);

const RoundTripSample kSequence(
    "vcf_Sequence 1.00\narr = ebs_ObjectArr size = 2\n"
    "ebs_ObjectRef to " +
    kQuadText + "ebs_ObjectRef to " + kWaveText + "active size = 2\n");

}  // namespace
}  // namespace pictor
