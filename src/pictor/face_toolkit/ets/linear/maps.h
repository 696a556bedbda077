// The interfaces of functions on vectors and numbers, which classifiers, templates and kernels
// implement. Any two objects of one interface are equal, unless their class says otherwise.
// Assigning one to another through these interfaces copies the other's parameters when both are
// of one class (or of classes that the receiver converts from), and throws when they are not.
#pragma once

#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/ets/linear/vectors.h"

namespace pictor {

class ets_VectorMap : public ebs_Object {
  EBS_VALUE_CLASS(ets_VectorMap, ebs_Object);

 public:
  // Assignment through this type; each class makes it its class-checked assignment
  // (EBS_ASSIGNS_THROUGH).
  virtual ets_VectorMap& operator=(const ets_VectorMap&) { return *this; }

  virtual const ets_VectorMap& map(const ets_FloatVec& in, ets_FloatVec& out) const = 0;

  ets_FloatVec apply(const ets_FloatVec& vec) const {
    ets_FloatVec result;
    map(vec, result);
    return result;
  }

 protected:
  ets_VectorMap() = default;
  ets_VectorMap(const ets_VectorMap&) = default;
};

// Applies the maps of a collection in turn, and throws at an element that is no vector map.
// Assigning a collection makes a clone of it the chain.
class ets_VectorMapArr : public ets_VectorMap {
  EBS_CLASS(ets_VectorMapArr, ets_VectorMap);

 public:
  EBS_ASSIGNS_THROUGH(ets_VectorMap);

  ets_VectorMapArr() = default;

  const ets_VectorMap& map(const ets_FloatVec& in, ets_FloatVec& out) const override;
  void resolveFileRefs() override { mapArrRefE.resolveFileRefs(); }
  void clear() override { mapArrRefE.release(); }

  ebs_ObjectRef mapArrRefE;
};

// Scales a vector to the length 1.
class ets_Normalizer : public ets_VectorMap {
  EBS_VALUE_CLASS(ets_Normalizer, ets_VectorMap);

 public:
  EBS_ASSIGNS_THROUGH(ets_VectorMap);

  const ets_VectorMap& map(const ets_FloatVec& in, ets_FloatVec& out) const override;
};

class ets_ScalarMap : public ebs_Object {
  EBS_VALUE_CLASS(ets_ScalarMap, ebs_Object);

 public:
  // Assignment through this type; each class makes it its class-checked assignment
  // (EBS_ASSIGNS_THROUGH).
  virtual ets_ScalarMap& operator=(const ets_ScalarMap&) { return *this; }

  virtual float map(const ets_FloatVec& vec) const = 0;

 protected:
  ets_ScalarMap() = default;
  ets_ScalarMap(const ets_ScalarMap&) = default;
};

class ets_ScalarOperator : public ebs_Object {
  EBS_VALUE_CLASS(ets_ScalarOperator, ebs_Object);

 public:
  // Assignment through this type; each class makes it its class-checked assignment
  // (EBS_ASSIGNS_THROUGH).
  virtual ets_ScalarOperator& operator=(const ets_ScalarOperator&) { return *this; }

  virtual float map(float value) const = 0;

 protected:
  ets_ScalarOperator() = default;
  ets_ScalarOperator(const ets_ScalarOperator&) = default;
};

// A yes-or-no test of a float. The interface's own class-checked assignment takes any flag
// operator, hands it to the typed assignment below and names "ets_FlagOperator" when it refuses;
// each flag operator class has a class-checked assignment of its own, which names that class.
class ets_FlagOperator : public ebs_Object {
  EBS_VALUE_CLASS(ets_FlagOperator, ebs_Object);

 public:
  // Assignment through this type; each class makes it its class-checked assignment
  // (EBS_ASSIGNS_THROUGH).
  virtual ets_FlagOperator& operator=(const ets_FlagOperator&) { return *this; }

  virtual bool map(float value) const = 0;

 protected:
  ets_FlagOperator() = default;
  ets_FlagOperator(const ets_FlagOperator&) = default;
};

class ets_ScalarRelation : public ebs_Object {
  EBS_VALUE_CLASS(ets_ScalarRelation, ebs_Object);

 public:
  // Assignment through this type; each class makes it its class-checked assignment
  // (EBS_ASSIGNS_THROUGH).
  virtual ets_ScalarRelation& operator=(const ets_ScalarRelation&) { return *this; }

  virtual bool isLinear() const { return false; }
  virtual float relation(const ets_FloatVec& a, const ets_FloatVec& b) const = 0;
  virtual float selfRelation(const ets_FloatVec& vec) const { return relation(vec, vec); }

 protected:
  ets_ScalarRelation() = default;
  ets_ScalarRelation(const ets_ScalarRelation&) = default;
};

}  // namespace pictor
