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

// The text keeps the acquisition time to the millisecond, so the default object, made now, does
// not come back from it.
const RoundTripSample kImageInfo(R"(eim_ImageInfo version = 2.00
acquisition time = Tue Nov 14 22:13:20.500 +0h 2023
image tag =        a tag
id =               3
sequence number =  -1
sequence counter = 2
image number =     1
bounding box:
vecMin = ( 0, 1 ) vecMax = ( 5, 6 )
bounding polygon =
ets_FloatPolygon size = 1 ( ( 2, 3 ) )
camera param:
eim_Camera 1.00 projection matrix:
( ( 623.159, 0, -160 ), ( 0, -623.159, -120 ), ( 0, 0, -1 ) )
base width = 0.08
vergence angle = 0
principal matrix:
ets_Float3DMat ( ( 1, 0, 0 ), ( 0, 1, 0 ), ( 0, 0, 1 ) )
confidence =  0.5
background suppression =  true
histogram equalization =  false)");

const RoundTripException kPyramid("eim_PyramidalImage", "has no stream form");

}  // namespace
}  // namespace pictor
