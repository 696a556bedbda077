#include "pictor/face_toolkit/vfs/kernel_map.h"

#include <algorithm>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/vfs/composite_maps.h"

namespace pictor {
namespace {

constexpr const char* kSignature =
    "const ets_VectorMap& vfs_KernelMap::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) "
    "const";

}  // namespace

EBS_DEFINE_CLASS(vfs_KernelMap);

void vfs_KernelMap::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("vec arr =    ", &Self::vecArrE);
  s.field("kernel arr = ", &Self::kernelArrE);
  s.field("map arr = ", &Self::mapArrE);
  s.field("spheric = ", &Self::sphericE);
  s.field("additive = ", &Self::additiveE);
  s.field("main pre map =   ", &Self::mainPreMapE);
  s.field("weight pre map = ", &Self::weightPreMapE);
  s.field("fixed map =      ", &Self::fixedMapE);
  s.field("fixed weight =   ", &Self::fixedWeightE);
  s.field("bypass weight = ", &Self::bypassWeightE);
}

void vfs_KernelMap::clear() {
  vecArrE.release();
  kernelArrE.clear();
  mapArrE.clear();
}

const ets_VectorMap& vfs_KernelMap::map(const ets_FloatVec& in, ets_FloatVec& out) const {
  checkSizes();
  const ebs_FloatArr weights = kernelWeights(in);
  double sum = 0;
  for (const float weight : weights) sum += weight;
  float total = static_cast<float>(sum);
  if (!fixedMapE.empty()) total += fixedWeightE;
  total += bypassWeightE;
  const float scale = total > 0 ? static_cast<float>(1.0 / total) : 0;

  const ets_FloatVec u = vfs_applyIfSet(mainPreMapE, in);
  ets_FloatVec result;
  const auto contribute = [&](ets_FloatVec part, float weight, bool mayNormalize) {
    if (mayNormalize && sphericE) part.normalize();
    part *= scale * weight;
    if (additiveE) {
      result += part;  // an empty sum becomes the part
    } else {
      result.append(part);
    }
  };
  for (int32_t i = 0; i < mapArrE.size(); ++i) {
    contribute(mapArrE[i].object<ets_VectorMap>().apply(u), weights[i], true);
  }
  if (!fixedMapE.empty()) contribute(vfs_applyIfSet(fixedMapE, u), fixedWeightE, true);
  if (bypassWeightE > 0) contribute(u, bypassWeightE, false);
  if (sphericE) result.normalize();
  out = std::move(result);
  return *this;
}

// kernel i (v, prototype i) for every map; kernels beyond the last repeat it.
ebs_FloatArr vfs_KernelMap::kernelWeights(const ets_FloatVec& in) const {
  const ets_FloatVec v = vfs_applyIfSet(weightPreMapE, in);
  ebs_FloatArr weights(mapArrE.size());
  for (int32_t i = 0; i < mapArrE.size(); ++i) {
    const int32_t k = std::min(i, kernelArrE.size() - 1);
    weights[i] = kernelArrE[k].object<ets_ScalarRelation>().relation(v, vecArrE[i]);
  }
  return weights;
}

void vfs_KernelMap::checkSizes() const {
  if (mapArrE.empty()) return;
  if (kernelArrE.empty()) throw ert_Error("%s:\n%i maps but no kernel", kSignature, mapArrE.size());
  if (vecArrE.size() < mapArrE.size()) {
    throw ert_Error("%s:\n%i prototype vectors for %i maps", kSignature, vecArrE.size(),
                    mapArrE.size());
  }
}

}  // namespace pictor
