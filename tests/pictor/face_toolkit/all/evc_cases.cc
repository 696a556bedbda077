#include "tests/pictor/face_toolkit/all/round_trip_cases.h"

namespace pictor {
namespace {

const RoundTripSample kSamples[] = {
    RoundTripSample(R"(evc_CompactCue 1.02 format id = 3 fermi center = 0.5 fermi factor = 20
        size = 2 bits = 4 inv norm = 0.25 data arr = ebs_ShortArr size = 5 ( 7, 1, 2, 3, 4 ))"),
    RoundTripSample("evc_CueInfoArr 1.00 { size = 1 evc_CueInfo 1.00 { } }"),
};

}  // namespace
}  // namespace pictor
