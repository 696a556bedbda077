#include "tests/pictor/face_toolkit/vtr/listed_detector.h"

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {

EBS_DEFINE_UNLISTED_CLASS(ListedDetector);
void ListedDetector::describe(ebs_Schema<Self>&) {}

}  // namespace pictor
