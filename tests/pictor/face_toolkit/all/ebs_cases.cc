#include "tests/pictor/face_toolkit/all/round_trip_cases.h"

namespace pictor {
namespace {

const RoundTripSample kSamples[] = {
    RoundTripSample("ebs_BoolArr ( true false )"),
    RoundTripSample("ebs_AbsPhaseArr size = 2 ( 1 exp( 0.25PI i ), 2 exp( -0.5PI i ) )"),
    RoundTripSample("ebs_ComplexArr size = 2 ( ( 1 + i2 ), ( 3 + i-4 ) )"),
    RoundTripSample("ebs_FloatArrArr size = 2 ( ebs_FloatArr ( 1 2 ), ebs_FloatArr ( ) )"),
    RoundTripSample(
        "ebs_FloatArrArrArr size = 1 ( ebs_FloatArrArr size = 1 ( ebs_FloatArr ( 1 ) ) )"),
    RoundTripSample(R"(ebs_IntAssoc 2 = "b" 5 = "a" end_of_list)"),
    RoundTripSample(R"(ebs_StringArr 1.00 { "a" "" })"),
    RoundTripSample(R"(ebs_StringListObj { "a" "" })"),
    RoundTripSample("ebs_ObjectArr { ebs_ObjectList { ebs_IntObj 1 NULL } ebs_BoolObj true }"),
    RoundTripSample(R"(ebs_ObjectFList "a.emd" ebs_IntObj 1 ebs_ObjectFRef to NULL end_of_list)"),
    RoundTripSample("ebs_ObjectSet { id = 7 ebs_IntObj 1 id = -20 NULL }"),
    RoundTripSample(R"(ebs_ObjectISet 1.00 interpret { 30 = "a" -10 = { NULL } })"),
    RoundTripSample(R"(ebs_ObjectSSet 1.00 interpret { "b" = 2 "a" = true })"),
};

}  // namespace
}  // namespace pictor
