// Vector maps made of other vector maps: a chain applies them in turn, a parallel map applies each
// to the input and joins the results. Their arithmetic and stream form also serve the quantiser's
// maps of the same names (vqc/vector_maps.h).
#pragma once

#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ets/linear/maps.h"

namespace pictor {

// Every element must hold a vector map; others throw with the signature of `map`.
void vop_applyChain(const ebs_ObjectArr& maps, const ets_FloatVec& in, ets_FloatVec& out,
                    const char* signature);
void vop_applyParallel(const ebs_ObjectArr& maps, const ets_FloatVec& in, ets_FloatVec& out,
                       const char* signature);

// Text has "vec map arr = " and the array. The reader also takes the older form, references up to
// "end_of_list".
void vop_writeMapArr(const ebs_ObjectArr& maps, esm_OutStream& out);
void vop_readMapArr(ebs_ObjectArr& maps, esm_InStream& in);

template <class Map>
void vop_describeMapArr(ebs_Schema<Map>& s) {
  s.version(100);
  s.custom([](const Map& self, esm_OutStream& out) { vop_writeMapArr(self.vecMapArrE, out); },
           [](Map& self, esm_InStream& in) { vop_readMapArr(self.vecMapArrE, in); });
  s.copied(&Map::vecMapArrE);
}

// Also assignable from any collection, whose elements it clones.
class vop_VecMapArrChnVecMap : public ets_VectorMap {
  EBS_CLASS(vop_VecMapArrChnVecMap, ets_VectorMap);

 public:
  EBS_ASSIGNS_THROUGH(ets_VectorMap);

  vop_VecMapArrChnVecMap() = default;
  const ets_VectorMap& map(const ets_FloatVec& in, ets_FloatVec& out) const override;
  void resolveFileRefs() override { vecMapArrE.resolveFileRefs(); }

  ebs_ObjectArr vecMapArrE;
};

class vop_VecMapPrlArrVecMap : public ets_VectorMap {
  EBS_CLASS(vop_VecMapPrlArrVecMap, ets_VectorMap);

 public:
  EBS_ASSIGNS_THROUGH(ets_VectorMap);

  vop_VecMapPrlArrVecMap() = default;
  const ets_VectorMap& map(const ets_FloatVec& in, ets_FloatVec& out) const override;
  void resolveFileRefs() override { vecMapArrE.resolveFileRefs(); }

  ebs_ObjectArr vecMapArrE;
};

}  // namespace pictor
