#include "pictor/face_toolkit/vfs/linear_maps.h"

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ets/compact/compact_vec.h"

namespace pictor {

EBS_DEFINE_CLASS(vfs_Projector);

void vfs_Projector::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("alt = ", &Self::altE);
  s.assignFrom<ets_FloatMat>([](Self& self, const ets_FloatMat& rows) { self.altE = rows; });
}

// The dot products run over the rows, so a longer input is projected by its leading elements, as
// stored module data expects; an input shorter than a row is refused by the dot product.
const ets_VectorMap& vfs_Projector::map(const ets_FloatVec& in, ets_FloatVec& out) const {
  ets_FloatVec projection(altE.width());
  projection.fill(0);
  for (const ets_FloatVec& row : altE) {
    const float coefficient = row * in;
    // Each row is added as ets_FloatVec's += adds: an empty row adds nothing, an empty sum
    // becomes the scaled row, and only two lengths that differ throw.
    if (row.empty()) continue;
    if (projection.empty()) {
      projection = row * coefficient;
      continue;
    }
    if (row.size() != projection.size()) {
      throw ert_Error("%s:\nfloatVecA.sizeE (%i) != sizeE (%i)",
                      "ets_FloatVec& ets_FloatVec::operator+=( const ets_FloatVec& floatVecA )",
                      row.size(), projection.size());
    }
    for (int32_t k = 0; k < row.size(); ++k) projection[k] += row[k] * coefficient;
  }
  out = std::move(projection);
  return *this;
}

EBS_DEFINE_CLASS(vfs_LdpMap);

void vfs_LdpMap::describe(ebs_Schema<Self>& s) {
  s.version(103);
  // Before 1.02 the directions were a plain array of float vectors.
  s.dropped<ets_FloatVecArr>("vec arr =   ", [](Self& self, const ets_FloatVecArr& vectors) {
     self.vecArrE.size(0);
     for (const ets_FloatVec& vec : vectors) self.vecArrE.append(vec);
   }).until(101);
  s.field("vec arr =   ", &Self::vecArrE).since(102);
  s.field("diag arr =      ", &Self::diagArrE);
  s.field("complementary = ", &Self::complementaryE);
  s.field("vec = ", &Self::vecE).since(101);
  s.field("bijective = ", &Self::bijectiveE).since(103);
}

const ets_VectorMap& vfs_LdpMap::map(const ets_FloatVec& in, ets_FloatVec& out) const {
  constexpr const char* kSignature =
      "const ets_VectorMap& vfs_LdpMap::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) "
      "const";
  const int32_t dimension = inputDimension();
  if (in.size() != dimension) {
    throw ert_Error("%s:\ninVecA.size() (%i) != inDimL (%i)", kSignature, in.size(), dimension);
  }
  const ert_TmplArr<ets_FloatVec> vectors = directions();
  const bool weighted = !diagArrE.empty();
  // Each direction takes the weight of its position, which a shorter array would have read past.
  if (weighted && diagArrE.size() < vecArrE.size()) {
    throw ert_Error("%s:\ndiag arr has %i weights for %i directions", kSignature, diagArrE.size(),
                    vecArrE.size());
  }

  ets_FloatVec result(in.size());
  result.fill(0);
  for (int32_t i = 0; i < vectors.size(); ++i) {
    const float coefficient = vectors[i] * in;
    result += vectors[i] * (weighted ? coefficient * diagArrE[i] : coefficient);
  }
  if (complementaryE) {
    result = in - result;
  } else if (bijectiveE) {
    ets_FloatVec rest = in;
    for (const ets_FloatVec& direction : vectors) rest -= direction * (direction * in);
    result += rest;
  }
  result += vecE;
  out = std::move(result);
  return *this;
}

// The length of the first direction; 0 without one, or when it is of another class.
int32_t vfs_LdpMap::inputDimension() const {
  if (vecArrE.empty()) return 0;
  const ebs_Object* first = vecArrE[0].get();
  if (const auto* vec = ebs_cast<ets_FloatVec>(first)) return vec->size();
  if (const auto* compact = ebs_cast<ets_CompactVec>(first)) return compact->size();
  return 0;
}

// Each direction as a float vector, by its position. An element of another class becomes an
// empty vector, which adds nothing.
ert_TmplArr<ets_FloatVec> vfs_LdpMap::directions() const {
  ert_TmplArr<ets_FloatVec> vectors(vecArrE.size());
  for (int32_t i = 0; i < vecArrE.size(); ++i) {
    if (const auto* vec = vecArrE[i].as<ets_FloatVec>()) {
      vectors[i] = *vec;
    } else if (const auto* compact = vecArrE[i].as<ets_CompactVec>()) {
      compact->expand(vectors[i]);
    }
  }
  return vectors;
}

}  // namespace pictor
