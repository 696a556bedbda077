#include "tests/pictor/face_toolkit/all/round_trip_cases.h"

namespace pictor {
namespace {

// The relators prepare their weights when read, and need a data set for it.
const RoundTripSample kSamples[] = {
    RoundTripSample("vqc_Relator 1.02\n"
                    "data = ebs_ObjectSet { id = 0 ebs_FloatArr ( 1 2 3 4 5 6 7 8 9 10 11 12 13 14 "
                    "15 16 ) id = 1 ebs_IntObj 4 id = 2 ebs_FloatObj 0.5 }\n"
                    "trm thr arr = ebs_FloatArr ( -3 )\nunbias exp = 0.5\ngroup fraction = 0.5\n"
                    "apply internal delta = true\nsim factor = 2\nsim delta = 1\n"
                    "logistic map = true\nimage stamp factor = 0.5\nimage stamp thr = 0.9\n"
                    "cue format id = 7\n"),
    RoundTripSample("vqc_AdvancedRelator 1.00\n{\n"
                    "data = ebs_ObjectSet { id = 0 ebs_FloatArr ( 1 2 3 4 5 6 7 8 9 10 11 12 13 14 "
                    "15 16 ) id = 1 ebs_IntObj 4 id = 2 ebs_FloatObj 0.5 }\n"
                    "trm thr arr = ebs_FloatArr ( -3 )\nunbias exp = 0.5\ngroup fraction = 0.5\n"
                    "apply internal delta = true\nsim factor = 2\nsim delta = 1\n"
                    "logistic map = true\ncue format id = 7\n}\n"),
};

}  // namespace
}  // namespace pictor
