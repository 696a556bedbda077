#include "tests/pictor/face_toolkit/all/round_trip_cases.h"

namespace pictor {
namespace {

const RoundTripSample kSamples[] = {
    RoundTripSample(R"(enn_MlpNet 1.01 1.01 innodes = 2
        layer 0: enn_MlpLayer 1.02 innodes = 2 outnodes = 1
          node 0: enn_MlpNode 1.01 threshold = 0.5 weight arr = ebs_FloatArr size = 2 ( 1, -2 )
        layer 1: prenatal 3 nodes
        end_of_list)"),
    RoundTripSample(R"(enn_FastMlpNet 1.01 enn_FastMlpNet version = 1.00
        in nodes = 1 hidden nodes = 1 out nodes = 1
        weight arr = ebs_FloatArr size = 4 ( 1, 2, 3, 4 ))"),
    RoundTripSample(R"(enn_AdaBoostParam enn_AdaBoostParam version = 1.00
        max classifiers = 3 min weight = 0.1
        seed network = ebs_ObjectRef to enn_MlpNode 1.01 threshold = 0 weight arr = ebs_FloatArr size = 1 ( 0 )
        seed learn param = ebs_ObjectRef to enn_MlpLearnParam enn_LearnParam version = 1.00
          enn_MlpLearnParam version = 1.00 learn factor = 1 decay factor = 0 momentum factor = 0)"),
};

}  // namespace
}  // namespace pictor
