#include "tests/pictor/face_toolkit/all/round_trip_cases.h"

namespace pictor {
namespace {

const RoundTripException kExceptions[] = {
    RoundTripException("epi_GeneralModule", "stores only what it wraps, which reads in its place"),
    RoundTripException("epi_DataChannel",
                       "a copy stores its carriers as copies, whatever it is told"),
};

}  // namespace
}  // namespace pictor
