// The stored form of a float-vector field in the operator library's objects.
#pragma once

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ets/linear/vectors.h"

namespace pictor {

// Text always holds the vector as an ets_FloatVec object. In binary the operator library's maps
// hold it as an ebs_FloatArr object, class header and all, where the same maps of the quantiser
// and the shape model of the patch library hold the ets_FloatVec object.
enum class vop_VecForm { kVector, kFloatArrInBinary };

// A stored and copied float-vector member in the given form. Binary data in the float-array form
// may also hold the ets_FloatVec object, which is read as well: a float vector is a float array.
template <class Map, class Owner>
void vop_vecField(ebs_Schema<Map>& s, const char* label, ets_FloatVec Owner::*member,
                  vop_VecForm form) {
  if (form == vop_VecForm::kVector) {
    s.field(label, member);
    return;
  }
  const auto write = [member](const Map& self, esm_OutStream& out) {
    const ets_FloatVec& vec = self.*member;
    if (out.isText()) {
      out << vec;
      return;
    }
    ebs_FloatArr values;
    values.assignValues(vec.data(), vec.size());
    out << values;
  };
  const auto read = [member](Map& self, esm_InStream& in) {
    ets_FloatVec& vec = self.*member;
    if (in.isText()) {
      in >> vec;
      return;
    }
    ebs_FloatArr values;
    in >> values;
    vec.assignValues(values.data(), values.size());
  };
  s.custom(label, write, read);
  s.copied(member);
}

}  // namespace pictor
