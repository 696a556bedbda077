#include "samples/pictor/faces/tracker_samples.h"

#include <string>

#include "samples/pictor/faces/colour_face_samples.h"
#include "samples/pictor/faces/face_samples.h"

namespace samples {
namespace {

// Re-detection in a box of six spreads of the eyes (the face and a margin), whose centre lies
// 0.1 of the box below the eyes, as the window's centre does.
constexpr const char* kRevisor = R"(vtr_ScanRevisor 1.01
region =       vde_BoxParam 1.01
aspect ratio = 1
scale =        6
offset =       ( 0, 0.1 )
pose offset =  ( 0, 0, 0 )
ref distance = vde_RefDistance 1.00
id1 =  0
id2 =  1
value = 0
size ratio =   2
roll range =   30
pan range =    0
sensitivity =  0
)";

// Jets over the eyes, the nose, the mouth and the cheeks of the face as it lies in the work image
// (eyes at (22, 32) and (42, 32)). A face that is gone leaves jets of about 0.3 of similarity.
constexpr const char* kFlowSettings = R"(
ref distance =    vde_RefDistance 1.00
id1 =  0
id2 =  1
value = 20
work width =      64
y offs =          0
init cluster =    ege_Cluster2D 1.00 size = 20
( 20, 26 ) ( 26, 26 ) ( 32, 26 ) ( 38, 26 ) ( 44, 26 )
( 20, 32 ) ( 26, 32 ) ( 32, 32 ) ( 38, 32 ) ( 44, 32 )
( 20, 40 ) ( 26, 40 ) ( 32, 40 ) ( 38, 40 ) ( 44, 40 )
( 20, 50 ) ( 26, 50 ) ( 32, 50 ) ( 38, 50 ) ( 44, 50 )
disp iterations = 2
sim thr =         0.6
conf offset =     -0.3
track type =      ets_RIGID
)";

constexpr const char* kGaborParam = R"(egc_GaborParam 1.00
levels =     3
directions = 8
maximum =    1.5708
factor =     0.707107
sigma =      6.28319
precision =  3
)";

std::string Track() {
  return std::string("vtr_StdTrack 1.01\nrevisor = ebs_ObjectRef to ") + kRevisor +
         "flow = ebs_ObjectRef to vtr_GaborFlow 1.01\ngabor param = " + kGaborParam +
         "ref graph = ebs_ObjectRef to " + SampleEyeGraphText() + kFlowSettings +
         R"(filter =            ebs_ObjectRef to NULL
graph sim thr =     [ 0.9, 0.9 ]
revision interval = [ 0.2, 0.2 ]
quality =           0.5
smoothness =        0.1
)";
}

}  // namespace

std::string SampleMultiTrackerText() {
  return std::string("vtr_MultiTracker 1.00\ndetector = ebs_ObjectRef to ") +
         SampleColourDetectorText() + "track = ebs_ObjectRef to " + Track() +
         R"(match graph sim thr =         0.5
identity graph sim thr =      0.9
detection interval =          [ 0.5, 0.5 ]
region =                      ets_IntRect vecMin = ( 0, 0 ) vecMax = ( 0, 0 )
blind region =                ebs_ObjectRef to NULL
scale range =                 [ 12, 40 ]
roll range =                  [ -15, 15 ]
pan range =                   [ 0, 0 ]
tilt range =                  [ 0, 0 ]
detector sensitivity =        0
detector sensitivity offset = 0
quality =                     1
smoothness =                  0
frame rate =                  30
)";
}

}  // namespace samples
