// Single values as objects, so that they can travel in collections and parameter sets.
#pragma once

#include <cstdint>
#include <utility>

#include "pictor/face_toolkit/ebs/ebs_string.h"
#include "pictor/face_toolkit/ebs/object.h"

namespace pictor {

// Boxes are equal when their classes and their values are.
template <class T>
class ebs_TmplBox : public ebs_Object {
 public:
  ebs_TmplBox() = default;
  explicit ebs_TmplBox(T value) : valueE(std::move(value)) {}

  const T& value() const { return valueE; }
  void value(T value) { valueE = std::move(value); }

  bool equals(const ebs_Object& other) const override {
    return classId() == other.classId() && valueE == static_cast<const ebs_TmplBox&>(other).valueE;
  }

  T valueE{};
};

class ebs_BoolObj : public ebs_TmplBox<bool> {
  EBS_VALUE_CLASS(ebs_BoolObj, ebs_Object);

 public:
  using ebs_TmplBox::ebs_TmplBox;
};

class ebs_IntObj : public ebs_TmplBox<int32_t> {
  EBS_VALUE_CLASS(ebs_IntObj, ebs_Object);

 public:
  using ebs_TmplBox::ebs_TmplBox;
};

// Also assignable from an ebs_IntObj and, without the fraction, from an ebs_FloatObj.
class ebs_Int64Obj : public ebs_TmplBox<int64_t> {
  EBS_VALUE_CLASS(ebs_Int64Obj, ebs_Object);

 public:
  using ebs_TmplBox::ebs_TmplBox;
};

class ebs_FloatObj : public ebs_TmplBox<float> {
  EBS_VALUE_CLASS(ebs_FloatObj, ebs_Object);

 public:
  using ebs_TmplBox::ebs_TmplBox;
};

class ebs_DoubleObj : public ebs_TmplBox<double> {
  EBS_VALUE_CLASS(ebs_DoubleObj, ebs_Object);

 public:
  using ebs_TmplBox::ebs_TmplBox;
};

class ebs_StringObj : public ebs_TmplBox<ebs_String> {
  EBS_VALUE_CLASS(ebs_StringObj, ebs_Object);

 public:
  using ebs_TmplBox::ebs_TmplBox;

  void clear() override { valueE.clear(); }
};

// The number in a box: an int32, a float or a double from any numeric box or from the decimal
// number at the start of a string; a bool from a bool or an integer. Any other class throws an
// error under the caller's signature.
template <class T>
T ebs_unbox(const ebs_Object& box, const char* signature);

template <>
bool ebs_unbox<bool>(const ebs_Object& box, const char* signature);

// The string in an ebs_StringObj; throws likewise.
const ebs_String& ebs_unboxString(const ebs_Object& box, const char* signature);

}  // namespace pictor
