// Arrays of small vectors that are toolkit objects.
#pragma once

#include "pictor/face_toolkit/ebs/object.h"
#include "pictor/face_toolkit/ert/arr.h"
#include "pictor/face_toolkit/ets/geometry/vectors.h"

namespace pictor {

template <class Element>
class ets_TmplObjectArr : public ebs_Object, public ert_TmplArr<Element> {
 public:
  using ert_TmplArr<Element>::ert_TmplArr;

  void clear() override { this->release(); }
};

// Text ends in a line feed.
class ets_Float3DVecArr : public ets_TmplObjectArr<ets_Float3DVec> {
  EBS_VALUE_CLASS(ets_Float3DVecArr, ebs_Object);

 public:
  using ets_TmplObjectArr::ets_TmplObjectArr;
};

// Also assignable from an ets_Int2DVecArr, and from the x and y of an ets_Float3DVecArr.
class ets_Float2DVecArr : public ets_TmplObjectArr<ets_Float2DVec> {
  EBS_VALUE_CLASS(ets_Float2DVecArr, ebs_Object);

 public:
  using ets_TmplObjectArr::ets_TmplObjectArr;
  ets_Float2DVecArr() = default;
  explicit ets_Float2DVecArr(const ets_Float3DVecArr& points) { *this = points; }
};

// The integer arrays also read an older form that has no class header.
class ets_Int2DVecArr : public ets_TmplObjectArr<ets_Int2DVec> {
  EBS_VALUE_CLASS(ets_Int2DVecArr, ebs_Object);

 public:
  using ets_TmplObjectArr::ets_TmplObjectArr;

  // Truncates.
  ets_Int2DVecArr& operator=(const ets_Float2DVecArr& points);
};

class ets_Int3DVecArr : public ets_TmplObjectArr<ets_Int3DVec> {
  EBS_VALUE_CLASS(ets_Int3DVecArr, ebs_Object);

 public:
  using ets_TmplObjectArr::ets_TmplObjectArr;
};

// A work array; it is no object.
using ets_Double2DVecArr = ert_TmplArr<ets_Double2DVec>;

}  // namespace pictor
