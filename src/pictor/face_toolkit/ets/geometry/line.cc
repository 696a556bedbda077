#include "pictor/face_toolkit/ets/geometry/line.h"

#include <cfloat>

#include "pictor/face_toolkit/ebs/class_id.h"
#include "pictor/face_toolkit/esm/in_stream.h"
#include "pictor/face_toolkit/esm/out_stream.h"

namespace pictor {

double ets_Line::intersection(const ets_Line& other) const {
  constexpr double kParallelLimit = 1.0 / FLT_MAX;
  const ets_Double2DVec normal(-other.direction.y, other.direction.x);
  const double approach = direction * normal;
  return std::abs(approach) < kParallelLimit ? FLT_MAX : (other.start - start) * normal / approach;
}

const ebs_ClassId& ets_Line::classId() { return ebs_classId("ets_Line"); }

void ets_Line::write(esm_OutStream& out) const {
  out.field("start = ", start);
  out.field("direction = ", direction);
}

void ets_Line::read(esm_InStream& in) {
  in.field("start =", start);
  in.field("direction =", direction);
}

}  // namespace pictor
