#include "pictor/face_toolkit/vfs/composite_maps.h"

#include <algorithm>

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {

ets_FloatVec vfs_applyIfSet(const ebs_ObjectRef& vectorMap, const ets_FloatVec& vec) {
  if (vectorMap.empty()) return vec;
  return vectorMap.object<ets_VectorMap>().apply(vec);
}

EBS_DEFINE_CLASS(vfs_SplitMap);

void vfs_SplitMap::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("offs 1 = ", &Self::offs1E);
  s.field("size 1 = ", &Self::size1E);
  s.field("offs 2 = ", &Self::offs2E);
  s.field("size 2 = ", &Self::size2E);
  s.field("map 1 = ", &Self::map1E);
  s.field("map 2 = ", &Self::map2E);
}

const ets_VectorMap& vfs_SplitMap::map(const ets_FloatVec& in, ets_FloatVec& out) const {
  constexpr const char* kSignature =
      "const ets_VectorMap& vfs_SplitMap::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA "
      ") const";
  // A negative offset would slice from before the input's first element, and a negative size
  // would let the length check pass a slice that starts past its last.
  if (std::min({offs1E, size1E, offs2E, size2E}) < 0) {
    throw ert_Error("%s:\nnegative offset or size", kSignature);
  }
  const int64_t end = std::max(int64_t{offs1E} + size1E, int64_t{offs2E} + size2E);
  if (in.size() < end) throw ert_Error("%s:\ninput vector size too small", kSignature);

  ets_FloatVec result;
  if (!map1E.empty()) result.append(vfs_applyIfSet(map1E, in.subVec(size1E, offs1E)));
  if (!map2E.empty()) result.append(vfs_applyIfSet(map2E, in.subVec(size2E, offs2E)));
  out = std::move(result);
  return *this;
}

EBS_DEFINE_CLASS(vfs_LocalMapArr);

void vfs_LocalMapArr::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("size arr = ", &Self::sizeArrE);
  s.field("map arr =  ", &Self::mapArrE);
}

void vfs_LocalMapArr::clear() {
  sizeArrE.clear();
  mapArrE.clear();
}

const ets_VectorMap& vfs_LocalMapArr::map(const ets_FloatVec& in, ets_FloatVec& out) const {
  constexpr const char* kSignature =
      "const ets_VectorMap& vfs_LocalMapArr::map( const ets_FloatVec& inVecA, ets_FloatVec& "
      "outVecA ) const";
  int64_t total = 0;
  for (const int32_t size : sizeArrE) {
    // A negative block would move the next block's slice back over its predecessor's.
    if (size < 0) throw ert_Error("%s:\nnegative local size (%i)", kSignature, size);
    total += size;
  }
  if (in.size() != total) {
    throw ert_Error("%s:\n input vector size (%i) differs from local size sum (%i)", kSignature,
                    in.size(), total);
  }
  if (mapArrE.size() < sizeArrE.size()) {
    throw ert_Error("%s:\n%i maps for %i local blocks", kSignature, mapArrE.size(),
                    sizeArrE.size());
  }

  ets_FloatVec result;
  int32_t offset = 0;
  for (int32_t i = 0; i < sizeArrE.size(); ++i) {
    if (!mapArrE[i].empty())
      result.append(vfs_applyIfSet(mapArrE[i], in.subVec(sizeArrE[i], offset)));
    offset += sizeArrE[i];
  }
  out = std::move(result);
  return *this;
}

EBS_DEFINE_CLASS(vfs_BiMap);

void vfs_BiMap::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("scalar map = ", &Self::scalarMapE);
  s.field("map Q =      ", &Self::mapQE);
  s.field("map R =      ", &Self::mapRE);
  s.field("weight pre map = ", &Self::weightPreMapE);
  s.field("main pre map =   ", &Self::mainPreMapE);
}

void vfs_BiMap::clear() {
  scalarMapE.release();
  mapQE.release();
  mapRE.release();
}

const ets_VectorMap& vfs_BiMap::map(const ets_FloatVec& in, ets_FloatVec& out) const {
  constexpr const char* kSignature =
      "const ets_VectorMap& vfs_BiMap::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) "
      "const";
  const auto* scalarMap = scalarMapE.as<ets_ScalarMap>();
  if (!scalarMap) throw ert_Error("%s:\nMissing or incorrect scalar map", kSignature);
  const auto* mapQ = mapQE.as<ets_VectorMap>();
  if (!mapQ) throw ert_Error("%s:\nMissing or incorrect vector map 1", kSignature);
  const auto* mapR = mapRE.as<ets_VectorMap>();
  if (!mapR) throw ert_Error("%s:\nMissing or incorrect vector map 2", kSignature);

  const float weight = scalarMap->map(vfs_applyIfSet(weightPreMapE, in));
  const ets_FloatVec u = vfs_applyIfSet(mainPreMapE, in);
  ets_FloatVec result = mapQ->apply(u) * weight;
  result += mapR->apply(u) * (1 - weight);
  out = std::move(result);
  return *this;
}

}  // namespace pictor
