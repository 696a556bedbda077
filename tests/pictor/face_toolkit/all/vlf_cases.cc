#include "tests/pictor/face_toolkit/all/round_trip_cases.h"

namespace pictor {
namespace {

// Reading and copying build the working features, which need a landmark registry.
const RoundTripSample kLocalTopologyLayerDetector(
    "vlf_LocalTopologyLayerDetector 1.00\n{\n\ttopology =         ebs_ObjectRef to NULL \n"
    "\tid assoc =         ebs_ObjectRef to ebs_IntAssoc \n\tend_of_list\n\n"
    "\tmirror pan =       false\n\tlayer arr =        ebs_ObjectArr size = 0\n\n}\n");

}  // namespace
}  // namespace pictor
