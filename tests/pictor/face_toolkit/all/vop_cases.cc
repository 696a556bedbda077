#include "tests/pictor/face_toolkit/all/round_trip_cases.h"

namespace pictor {
namespace {

const RoundTripSample kSamples[] = {
    RoundTripSample(R"script(vop_ScriptSclOp 1.00 { string = "max(0, 1 - x*x)" })script"),
    RoundTripSample("vop_LinInterpSclOp 1.00 size = 3 0 --> 1 0.5 --> 2 2 --> 0"),
    RoundTripSample("vop_LinSclMap 1.00 { vec = ets_FloatVec size = 2 ( 1, 2 ) offs = 0.5 }"),
    RoundTripSample("vop_InsertNodesGraphOp 1.00 { node param = ebs_ObjectISet 1.00 { 100 = "
                    "ebs_ObjectISet 1.00 interpret { 1 = 0.25 2 = 0.75 } } }"),
};

}  // namespace
}  // namespace pictor
