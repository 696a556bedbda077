#include "tests/pictor/face_toolkit/all/round_trip_cases.h"

namespace pictor {
namespace {

const RoundTripSample kBitmap(R"(egr_BitmapObj egr_Bitmap version = 1.00
    width =              3
    height =             2
    pixel type =         egr_SHORT_565_RGB
    alignment exponent = 2
    array =              1 63488 4294965248
                         31 2016 7)");

}  // namespace
}  // namespace pictor
