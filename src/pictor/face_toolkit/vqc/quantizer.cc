#include "pictor/face_toolkit/vqc/quantizer.h"

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ert/error.h"
#include "pictor/face_toolkit/ets/linear/maps.h"

namespace pictor {
namespace {

constexpr char kMap[] = "void vqc_Quantizer::map( const ets_FloatVec& fVecA, vqc_Cue& cueA ) const";
constexpr int32_t kWordBits = 32;

}  // namespace

EBS_DEFINE_CLASS(vqc_Quantizer);

void vqc_Quantizer::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("vec map = ", &Self::vecMapE);
  s.field("qtm exp = ", &Self::qtmExpE);
  s.field("idx arr = ", &Self::idxArrE);
  s.field("thr arr = ", &Self::thrArrE);
}

uint32_t vqc_Quantizer::level(float x, const float* thresholds, int32_t bits) {
  uint32_t r = (1u << bits) - 1;
  for (uint32_t step = 1u << (bits - 1); step > 0; step >>= 1) {
    if (x < thresholds[r - step]) r -= step;
  }
  return r;
}

void vqc_Quantizer::map(const ets_FloatVec& vec, vqc_Cue& cue) const {
  if (qtmExpE < kMinBits || qtmExpE > kMaxBits) {
    throw ert_Error("%s:\nqtm exp (%i) out of range [%i, %i]", kMap, qtmExpE, kMinBits, kMaxBits);
  }
  const ets_FloatVec* mapped = &vec;
  if (!vecMapE.empty()) {
    vecMapE.object<ets_VectorMap>().map(vec, mappedE);
    mapped = &mappedE;
  }

  const int32_t count = idxArrE.size();
  cue.bitsE = qtmExpE;
  cue.packSizeE = kWordBits / qtmExpE;
  cue.setSize(count);
  if (mapped->empty()) return;

  const int32_t levelThresholds = (1 << qtmExpE) - 1;
  if (thrArrE.size() < int64_t{levelThresholds} * count) {
    throw ert_Error("%s:\nthrArrE has incorrect size", kMap);
  }
  for (int32_t k = 0; k < count; ++k) {
    if (idxArrE[k] < 0 || idxArrE[k] >= mapped->size()) {
      throw ert_Error("%s:\nidxArrE[%i] = %i is outside the mapped vector of size %i", kMap, k,
                      idxArrE[k], mapped->size());
    }
  }

  uint32_t* data = cue.dataWords();
  for (int32_t k = 0; k < count; ++k) {
    const float x = (*mapped)[idxArrE[k]];
    const uint32_t r = level(x, thrArrE.data() + int64_t{k} * levelThresholds, qtmExpE);
    data[k / cue.packSizeE] |= r << (qtmExpE * (k % cue.packSizeE));
  }
}

}  // namespace pictor
