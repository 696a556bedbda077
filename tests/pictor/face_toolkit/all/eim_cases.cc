#include "tests/pictor/face_toolkit/all/round_trip_cases.h"

namespace pictor {
namespace {

const RoundTripSample kSamples[] = {
    RoundTripSample(R"(eim_ByteImage eim_ByteImage version = 1.01
        compression type = eim_4x4_PATCH
        width = 5
        height = 2
        1 2 3 4 250
        9 8 7 0 17)"),
    RoundTripSample(R"(eim_FloatImage 1.00 width = 2
        height = 2
        1.5, -2
        3, 4e+10)"),
    RoundTripSample(R"(eim_ComplexImage 1.00 width = 2
        height = 1
        ( 1 + i2 ), ( -3 + i0.5 ))"),
};

const RoundTripException kPyramid("eim_PyramidalImage", "has no stream form");

}  // namespace
}  // namespace pictor
