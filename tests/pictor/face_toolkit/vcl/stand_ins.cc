#include "tests/pictor/face_toolkit/vcl/stand_ins.h"

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/image.h"

namespace pictor {

EBS_DEFINE_UNLISTED_CLASS(FixedClassifier);
EBS_DEFINE_UNLISTED_CLASS(FixedSwitch);
EBS_DEFINE_UNLISTED_CLASS(SizeClassifier);
EBS_DEFINE_UNLISTED_CLASS(FixedMultiClassifier);

void FixedClassifier::describe(ebs_Schema<Self>& s) {
  s.copied(&Self::scoreE);
  s.copied(&Self::tagE);
}
void SizeClassifier::describe(ebs_Schema<Self>&) {}
float SizeClassifier::process(const eim_Image& image, const egp_SpatialGraph& graph) const {
  return static_cast<float>(image.width() + 100 * graph.nodeCount());
}
void FixedSwitch::describe(ebs_Schema<Self>& s) { s.copied(&Self::choiceE); }
void FixedMultiClassifier::describe(ebs_Schema<Self>& s) {
  s.copied(&Self::valuesE);
  s.copied(&Self::reportsValueE);
}

}  // namespace pictor
