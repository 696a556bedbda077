#include "pictor/face_toolkit/vop/vector_maps.h"

#include <cmath>

#include "pictor/face_toolkit/ebs/values/numeric.h"
#include "pictor/face_toolkit/ert/error.h"
#include "pictor/face_toolkit/ets/compact/banded_maps.h"
#include "pictor/face_toolkit/ets/linear/matrices.h"

namespace pictor {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr float kPiFloat = 3.1415927f;

}  // namespace

// ---- Shared arithmetic

void vop_l2Normalize(const ets_FloatVec& in, ets_FloatVec& out) {
  out = in;
  double sum = 0;
  for (const float value : in) sum += value * value;
  const double length = std::sqrt(sum);
  // Only a length above the limit scales: a NaN length (a NaN element) leaves the copy as it is.
  if (!(length > 1e-30)) return;
  const auto factor = static_cast<float>(1 / length);
  for (float& value : out) value *= factor;
}

void vop_pairAverage(const ets_FloatVec& in, int32_t offs, bool phaseAverage, ets_FloatVec& out,
                     const char* signature) {
  if (offs == 0) throw ert_Error("%s:\noffsE == 0", signature);
  const int32_t n = in.size();
  const int32_t half = n / 2;
  const int32_t d = offs == -1 ? half : offs;
  // A distance past the input's end would ask for n - d < 0 averages; a negative one pairs
  // nothing. Both are refused before anything is sized.
  if (d < 0 || d > n)
    throw ert_Error("%s:\noffs (%i) does not fit %i elements", signature, offs, n);
  const int32_t count = d > half ? n - d : half;
  // The i-th pair starts at a(i) = (i / d) 2d + i % d, which grows with i: the last must fit.
  if (count > 0) {
    const int32_t last = count - 1;
    const int64_t start = int64_t{last / d} * 2 * d + last % d;
    if (start + d >= n) {
      throw ert_Error("%s:\npairs at distance %i do not tile %i elements", signature, d, n);
    }
  }
  out.size(count);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t a = i / d * 2 * d + i % d;
    const float first = in[a];
    const float second = in[a + d];
    float mean = (first + second) * 0.5f;
    if (phaseAverage && std::abs(double{second} - double{first}) > kPi) {
      mean = mean < 0 ? mean + kPiFloat : mean - kPiFloat;
    }
    out[i] = mean;
  }
}

vop_BasisRows::vop_BasisRows(const ebs_Object& basis, const char* signature)
    : floatMatE(ebs_cast<ets_FloatMat>(&basis)), compactMatE(ebs_cast<ets_CompactMat>(&basis)) {
  if (!floatMatE && !compactMatE) {
    throw ert_Error("%s:\ninvalid sub-space object '%s'", signature, basis.classId().name());
  }
}

int32_t vop_BasisRows::count() const {
  return floatMatE ? floatMatE->height() : compactMatE->height();
}

const ets_FloatVec& vop_BasisRows::row(int32_t index) const {
  if (floatMatE) return (*floatMatE)[index];
  rowE = compactMatE->row(index);
  return rowE;
}

namespace {

void checkRowLength(int32_t rowLength, int32_t inputSize, bool sameLength, const char* signature) {
  if (rowLength < inputSize || (sameLength && rowLength != inputSize)) {
    throw ert_Error("%s:\nbasis rows of %i elements for an input of %i", signature, rowLength,
                    inputSize);
  }
}

}  // namespace

void vop_removeSubSpace(const ebs_Object& basis, const ets_FloatVec& in, ets_FloatVec& out,
                        bool sameLength, const char* signature) {
  const vop_BasisRows rows(basis, signature);
  const int32_t n = in.size();
  out = in;
  for (int32_t r = 0; r < rows.count(); ++r) {
    const ets_FloatVec& row = rows.row(r);
    checkRowLength(row.size(), n, sameLength, signature);
    // A longer row meets the input only in its first n elements.
    const float c = ebs_dotProduct(row.data(), in.data(), n);
    for (int32_t k = 0; k < n; ++k) out[k] -= c * row[k];
  }
}

void vop_addUnlessEmpty(ets_FloatVec& vec, const ets_FloatVec& add) {
  if (!add.empty()) vec += add;
}

void vop_checkSubSpaceDim(int32_t dimension, const char* signature) {
  if (dimension != -1) throw ert_Error("%s:subSpaceDim != -1 no longer supported", signature);
}

// ---- The maps

EBS_DEFINE_CLASS(vop_AddVecMap);

void vop_AddVecMap::describe(ebs_Schema<Self>& s) {
  vop_describeAdd(s, vop_VecForm::kFloatArrInBinary);
}

const ets_VectorMap& vop_AddVecMap::map(const ets_FloatVec& in, ets_FloatVec& out) const {
  out = in;
  out += vecE;
  return *this;
}

EBS_DEFINE_CLASS(vop_SquVecMap);

void vop_SquVecMap::describe(ebs_Schema<Self>& s) { s.version(100); }

const ets_VectorMap& vop_SquVecMap::map(const ets_FloatVec& in, ets_FloatVec& out) const {
  const int32_t n = in.size();
  out.size((n + 1) * (n + 2) / 2);
  int32_t next = 0;
  out[next++] = 1;
  for (int32_t i = 0; i < n; ++i) {
    out[next++] = in[i];
    for (int32_t k = i; k < n; ++k) out[next++] = in[i] * in[k];
  }
  return *this;
}

EBS_DEFINE_CLASS(vop_CubVecMap);

void vop_CubVecMap::describe(ebs_Schema<Self>& s) { s.version(100); }

const ets_VectorMap& vop_CubVecMap::map(const ets_FloatVec& in, ets_FloatVec& out) const {
  const int64_t n = in.size();
  out.size(static_cast<int32_t>(1 + n + n * (n + 1) / 2 + n * (n + 1) * (n + 2) / 6));
  int32_t next = 0;
  out[next++] = 1;
  for (int32_t i = 0; i < n; ++i) {
    out[next++] = in[i];
    for (int32_t k = i; k < n; ++k) {
      const float product = in[i] * in[k];
      out[next++] = product;
      for (int32_t l = k; l < n; ++l) out[next++] = product * in[l];
    }
  }
  return *this;
}

EBS_DEFINE_CLASS(vop_IdentityVecMap);

void vop_IdentityVecMap::describe(ebs_Schema<Self>&) {}

const ets_VectorMap& vop_IdentityVecMap::map(const ets_FloatVec& in, ets_FloatVec& out) const {
  out = in;
  return *this;
}

EBS_DEFINE_CLASS(vop_L2NormVecMap);

void vop_L2NormVecMap::describe(ebs_Schema<Self>& s) { s.version(100); }

const ets_VectorMap& vop_L2NormVecMap::map(const ets_FloatVec& in, ets_FloatVec& out) const {
  vop_l2Normalize(in, out);
  return *this;
}

EBS_DEFINE_CLASS(vop_ScaleVecMap);

void vop_ScaleVecMap::describe(ebs_Schema<Self>& s) { vop_describeScale(s); }

const ets_VectorMap& vop_ScaleVecMap::map(const ets_FloatVec& in, ets_FloatVec& out) const {
  out = in;
  for (float& value : out) value *= factorE;
  return *this;
}

EBS_DEFINE_CLASS(vop_SubVecMap);

void vop_SubVecMap::describe(ebs_Schema<Self>& s) { vop_describeSub(s); }

const ets_VectorMap& vop_SubVecMap::map(const ets_FloatVec& in, ets_FloatVec& out) const {
  static const char* const kSignature =
      "const ets_VectorMap& vop_SubVecMap::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA "
      ") const";
  if (offsE < 0) throw ert_Error("%s:\noffs(%i) < 0", kSignature, offsE);
  const int32_t count = sizeE == -1 ? in.size() - offsE : sizeE;
  // A negative count (a size below -1, or an offset past the end with size -1) would pass the
  // test below and ask for a slice of fewer than no elements; it gets the same message.
  if (count < 0 || int64_t{offsE} + count > in.size()) {
    throw ert_Error("%s:\noffs(%i) + size(%i) > inVecA.size()(%i)", kSignature, offsE, count,
                    in.size());
  }
  out = in.subVec(count, offsE);
  return *this;
}

EBS_DEFINE_CLASS(vop_PairAvgVecMap);

void vop_PairAvgVecMap::describe(ebs_Schema<Self>& s) { vop_describePairAvg(s); }

const ets_VectorMap& vop_PairAvgVecMap::map(const ets_FloatVec& in, ets_FloatVec& out) const {
  vop_pairAverage(in, offsE, phsAvgE, out,
                  "const ets_VectorMap& vop_PairAvgVecMap::map( const ets_FloatVec& inVecA, "
                  "ets_FloatVec& outVecA ) const");
  return *this;
}

EBS_DEFINE_CLASS(vop_PrjVecMap);

void vop_PrjVecMap::describe(ebs_Schema<Self>& s) {
  vop_describePrj(s, "esm_InStream& vop_PrjVecMap::read( esm_InStream& inA )",
                  vop_VecForm::kFloatArrInBinary);
}

const ets_VectorMap& vop_PrjVecMap::map(const ets_FloatVec& in, ets_FloatVec& out) const {
  static const char* const kSignature =
      "const ets_VectorMap& vop_PrjVecMap::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA "
      ") const";
  // An empty reference has no class to name: it is refused before anything reads it.
  if (subSpaceE.empty()) throw ert_Error("%s:\nno sub-space object", kSignature);
  if (intoSubSpaceE) {
    const vop_BasisRows rows(*subSpaceE, kSignature);
    ets_FloatVec coefficients(rows.count());
    for (int32_t r = 0; r < rows.count(); ++r) {
      const ets_FloatVec& row = rows.row(r);
      checkRowLength(row.size(), in.size(), true, kSignature);
      coefficients[r] = ebs_dotProduct(row.data(), in.data(), row.size());
    }
    out = coefficients;
  } else {
    vop_removeSubSpace(*subSpaceE, in, out, true, kSignature);
  }
  vop_addUnlessEmpty(out, adjVecE);
  return *this;
}

}  // namespace pictor
