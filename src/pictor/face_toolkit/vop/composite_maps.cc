#include "pictor/face_toolkit/vop/composite_maps.h"

#include "pictor/face_toolkit/ert/error.h"

namespace pictor {

namespace {

const ets_VectorMap& element(const ebs_ObjectArr& maps, int32_t index, const char* signature) {
  const ets_VectorMap* map = maps[index].as<ets_VectorMap>();
  if (!map) {
    throw ert_Error("%s:\nvecMapArrE[ %i ] is %s, not a vector map", signature, index,
                    maps[index].empty() ? "empty" : maps[index]->classId().name());
  }
  return *map;
}

}  // namespace

void vop_applyChain(const ebs_ObjectArr& maps, const ets_FloatVec& in, ets_FloatVec& out,
                    const char* signature) {
  const int32_t n = maps.size();
  if (n == 0) {
    out = in;
    return;
  }
  if (n == 1) {
    element(maps, 0, signature).map(in, out);
    return;
  }
  ets_FloatVec passed = element(maps, 0, signature).apply(in);
  for (int32_t i = 1; i < n - 1; ++i) passed = element(maps, i, signature).apply(passed);
  element(maps, n - 1, signature).map(passed, out);
}

void vop_applyParallel(const ebs_ObjectArr& maps, const ets_FloatVec& in, ets_FloatVec& out,
                       const char* signature) {
  // Joined apart from the output, which may be the input itself: emptying it first would leave
  // the later maps nothing to read.
  ets_FloatVec joined;
  for (int32_t i = 0; i < maps.size(); ++i) {
    for (const float value : element(maps, i, signature).apply(in)) joined.append(value);
  }
  out = std::move(joined);
}

void vop_writeMapArr(const ebs_ObjectArr& maps, esm_OutStream& out) {
  out.field("vec map arr = ", maps);
}

void vop_readMapArr(ebs_ObjectArr& maps, esm_InStream& in) {
  if (!in.isText() || in.match("vec map arr =")) {
    in >> maps;
    return;
  }
  ebs_ObjectArr read;
  while (!in.matchOrEnd("end_of_list")) {
    in.skipWhiteSpace();
    read.append().read(in);
  }
  maps = std::move(read);
}

EBS_DEFINE_CLASS(vop_VecMapArrChnVecMap);

void vop_VecMapArrChnVecMap::describe(ebs_Schema<Self>& s) {
  vop_describeMapArr(s);
  s.assignFrom<ebs_ObjectCollection>([](Self& self, const ebs_ObjectCollection& maps) {
    self.vecMapArrE.assign(maps, ebs_CLONE_OBJECTS);
  });
}

const ets_VectorMap& vop_VecMapArrChnVecMap::map(const ets_FloatVec& in, ets_FloatVec& out) const {
  vop_applyChain(vecMapArrE, in, out,
                 "const ets_VectorMap& vop_VecMapArrChnVecMap::map( const ets_FloatVec& inVecA, "
                 "ets_FloatVec& outVecA ) const");
  return *this;
}

EBS_DEFINE_CLASS(vop_VecMapPrlArrVecMap);

void vop_VecMapPrlArrVecMap::describe(ebs_Schema<Self>& s) { vop_describeMapArr(s); }

const ets_VectorMap& vop_VecMapPrlArrVecMap::map(const ets_FloatVec& in, ets_FloatVec& out) const {
  vop_applyParallel(vecMapArrE, in, out,
                    "const ets_VectorMap& vop_VecMapPrlArrVecMap::map( const ets_FloatVec& "
                    "inVecA, ets_FloatVec& outVecA ) const");
  return *this;
}

}  // namespace pictor
