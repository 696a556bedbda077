// The element-wise and projection vector maps of the operator library, and the arithmetic that
// they share with the quantiser's maps of the same names (vqc/vector_maps.h).
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ets/linear/maps.h"
#include "pictor/face_toolkit/vop/vec_field.h"

namespace pictor {

// ---- Shared arithmetic

// `out` = `in` scaled to the length 1, the squares summed in double; a vector shorter than 1e-30
// stays as it is.
void vop_l2Normalize(const ets_FloatVec& in, ets_FloatVec& out);

// The averages of the pairs (j, j + d) over blocks of 2d elements, d = `offs` or half the size
// when `offs` is -1. Phase averages turn by half a turn where the two lie more than pi apart.
// Throws for `offs` 0, below -1, or blocks that do not tile the input.
void vop_pairAverage(const ets_FloatVec& in, int32_t offs, bool phaseAverage, ets_FloatVec& out,
                     const char* signature);

// Calls visit(row, length) for each row of the basis, an ets_FloatMat or an ets_CompactMat; throws
// for any other object.
class vop_BasisRows {
 public:
  vop_BasisRows(const ebs_Object& basis, const char* signature);
  int32_t count() const;
  // The row as floats; stays valid until the next call.
  const ets_FloatVec& row(int32_t index) const;

 private:
  const class ets_FloatMat* floatMatE = nullptr;
  const class ets_CompactMat* compactMatE = nullptr;
  mutable ets_FloatVec rowE;
};

// `out` = `in` less its components along the rows of the basis, each taken against `in`. Rows
// must be at least as long as `in`, or exactly as long when `sameLength` is set; of a longer row
// only the first elements count.
void vop_removeSubSpace(const ebs_Object& basis, const ets_FloatVec& in, ets_FloatVec& out,
                        bool sameLength, const char* signature);

// `vec` + `add`, unless `add` is empty.
void vop_addUnlessEmpty(ets_FloatVec& vec, const ets_FloatVec& add);

// The stream forms that both libraries' maps share.
template <class Map>
void vop_describeScale(ebs_Schema<Map>& s) {
  s.version(100);
  s.field("factor = ", &Map::factorE);
}

template <class Map>
void vop_describeAdd(ebs_Schema<Map>& s, vop_VecForm form) {
  s.version(100);
  vop_vecField(s, "vec = ", &Map::vecE, form);
}

template <class Map>
void vop_describeSub(ebs_Schema<Map>& s) {
  s.version(100);
  s.field("offs = ", &Map::offsE);
  s.field("size = ", &Map::sizeE);
}

template <class Map>
void vop_describePairAvg(ebs_Schema<Map>& s) {
  s.version(101);
  s.field("offs = ", &Map::offsE);
  s.field("phs avg = ", &Map::phsAvgE).since(101);
}

// Version 100 data has a sub-space dimension that must be -1.
void vop_checkSubSpaceDim(int32_t dimension, const char* signature);

template <class Map>
void vop_describePrj(ebs_Schema<Map>& s, const char* readSignature, vop_VecForm form) {
  s.version(101);
  s.field("sub space =      ", &Map::subSpaceE);
  s.field("into sub space = ", &Map::intoSubSpaceE);
  vop_vecField(s, "adj vec =        ", &Map::adjVecE, form);
  s.template dropped<int32_t>("sub space dim =", [readSignature](Map&, int32_t dimension) {
     vop_checkSubSpaceDim(dimension, readSignature);
   }).until(100);
}

// ---- The maps

// in + vec.
class vop_AddVecMap : public ets_VectorMap {
  EBS_CLASS(vop_AddVecMap, ets_VectorMap);

 public:
  EBS_ASSIGNS_THROUGH(ets_VectorMap);

  vop_AddVecMap() = default;
  const ets_VectorMap& map(const ets_FloatVec& in, ets_FloatVec& out) const override;

  ets_FloatVec vecE;
};

// 1 and the monomials of second order: (a, b) gives (1, a, aa, ab, b, bb).
class vop_SquVecMap : public ets_VectorMap {
  EBS_CLASS(vop_SquVecMap, ets_VectorMap);

 public:
  EBS_ASSIGNS_THROUGH(ets_VectorMap);

  vop_SquVecMap() = default;
  const ets_VectorMap& map(const ets_FloatVec& in, ets_FloatVec& out) const override;
};

// 1 and the monomials up to third order: (a, b) gives (1, a, aa, aaa, aab, ab, abb, b, bb, bbb).
class vop_CubVecMap : public ets_VectorMap {
  EBS_CLASS(vop_CubVecMap, ets_VectorMap);

 public:
  EBS_ASSIGNS_THROUGH(ets_VectorMap);

  vop_CubVecMap() = default;
  const ets_VectorMap& map(const ets_FloatVec& in, ets_FloatVec& out) const override;
};

// Stores nothing, not even a version.
class vop_IdentityVecMap : public ets_VectorMap {
  EBS_CLASS(vop_IdentityVecMap, ets_VectorMap);

 public:
  EBS_ASSIGNS_THROUGH(ets_VectorMap);

  vop_IdentityVecMap() = default;
  const ets_VectorMap& map(const ets_FloatVec& in, ets_FloatVec& out) const override;
};

class vop_L2NormVecMap : public ets_VectorMap {
  EBS_CLASS(vop_L2NormVecMap, ets_VectorMap);

 public:
  EBS_ASSIGNS_THROUGH(ets_VectorMap);

  vop_L2NormVecMap() = default;
  const ets_VectorMap& map(const ets_FloatVec& in, ets_FloatVec& out) const override;
};

class vop_ScaleVecMap : public ets_VectorMap {
  EBS_CLASS(vop_ScaleVecMap, ets_VectorMap);

 public:
  EBS_ASSIGNS_THROUGH(ets_VectorMap);

  vop_ScaleVecMap() = default;
  const ets_VectorMap& map(const ets_FloatVec& in, ets_FloatVec& out) const override;

  float factorE = 1.0f;
};

// `size` elements from `offs` on, all the rest for size -1; a range beyond the input throws.
class vop_SubVecMap : public ets_VectorMap {
  EBS_CLASS(vop_SubVecMap, ets_VectorMap);

 public:
  EBS_ASSIGNS_THROUGH(ets_VectorMap);

  vop_SubVecMap() = default;
  const ets_VectorMap& map(const ets_FloatVec& in, ets_FloatVec& out) const override;

  int32_t offsE = 0;
  int32_t sizeE = -1;
};

// See vop_pairAverage.
class vop_PairAvgVecMap : public ets_VectorMap {
  EBS_CLASS(vop_PairAvgVecMap, ets_VectorMap);

 public:
  EBS_ASSIGNS_THROUGH(ets_VectorMap);

  vop_PairAvgVecMap() = default;
  const ets_VectorMap& map(const ets_FloatVec& in, ets_FloatVec& out) const override;

  int32_t offsE = -1;
  bool phsAvgE = false;
};

// Into the sub space, the output is the input's coefficients in the basis (one per row, each the
// dot product with the row); otherwise the input less its components along the rows. Either way
// `adj vec` is added last. Rows must be as long as the input.
class vop_PrjVecMap : public ets_VectorMap {
  EBS_CLASS(vop_PrjVecMap, ets_VectorMap);

 public:
  EBS_ASSIGNS_THROUGH(ets_VectorMap);

  vop_PrjVecMap() = default;
  const ets_VectorMap& map(const ets_FloatVec& in, ets_FloatVec& out) const override;
  void resolveFileRefs() override { subSpaceE.resolveFileRefs(); }

  ebs_ObjectRef subSpaceE;
  bool intoSubSpaceE = true;
  ets_FloatVec adjVecE;
};

}  // namespace pictor
