// A line in the plane: the points start + t * direction. It is stored without a class header.
#pragma once

#include "pictor/face_toolkit/ert/arr.h"
#include "pictor/face_toolkit/ets/geometry/vectors.h"

namespace pictor {

struct ets_Line {
  ets_Line() = default;
  ets_Line(const ets_Double2DVec& startA, const ets_Double2DVec& directionA)
      : start(startA), direction(directionA) {}

  void set(const ets_Double2DVec& startA, const ets_Double2DVec& directionA) {
    *this = {startA, directionA};
  }

  // The t at which this line meets the other; the largest float when they are parallel.
  double intersection(const ets_Line& other) const;

  static const ebs_ClassId& classId();
  void write(esm_OutStream& out) const;
  void read(esm_InStream& in);

  ets_Double2DVec start;
  ets_Double2DVec direction;
};

using ets_LineArr = ert_TmplArr<ets_Line>;

}  // namespace pictor
