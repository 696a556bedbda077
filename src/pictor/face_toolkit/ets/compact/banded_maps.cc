#include "pictor/face_toolkit/ets/compact/banded_maps.h"

#include <algorithm>
#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/values/numeric.h"

namespace pictor {
namespace {

// Of a row's root mean square.
constexpr double kNegligibleShare = 1e-5;

const ets_FloatVec& bandAt(const ets_FloatVecArr& bands, int32_t index) { return bands.at(index); }

const ets_CompactVec& bandAt(const ebs_ObjectArr& bands, int32_t index) {
  return bands.object<ets_CompactVec>(index);
}

float dot(const ets_FloatVec& band, const float* values) {
  return ebs_dotProduct(band.data(), values, band.size());
}

float dot(const ets_CompactVec& band, const float* values) { return band.dotProduct(values); }

template <class Alt>
void describeAlt(ebs_Schema<Alt>& s) {
  s.version(100);
  s.field("mat = ", &Alt::mat);
  s.field("vec = ", &Alt::vec);
}

}  // namespace

template <class Bands>
template <class Mat>
void ets_TmplBandedMat<Bands>::describeBands(ebs_Schema<Mat>& s) {
  s.version(100);
  s.field("width =    ", &ets_TmplBandedMat::widthE);
  s.field("height =   ", &ets_TmplBandedMat::heightE);
  s.field("vec arr =  ", &ets_TmplBandedMat::vecArrE);
  s.field("offs arr = ", &ets_TmplBandedMat::offsArrE);
  s.afterRead(&ets_TmplBandedMat::checkStoredBands);
}

template <class Bands>
void ets_TmplBandedMat<Bands>::checkStoredBands() const {
  bool sound = widthE >= 0 && heightE >= 0 && heightE <= std::min(vecArrE.size(), offsArrE.size());
  for (int32_t r = 0; sound && r < heightE; ++r) {
    const int32_t size = bandAt(vecArrE, r).size();
    sound = size == 0 || (offsArrE[r] >= 0 && offsArrE[r] <= widthE - size);
  }
  if (sound) return;
  throw ert_Error("esm_InStream& %s::read( esm_InStream& inA ):\nthe bands do not fit %i x %i",
                  className(), widthE, heightE);
}

template <class Bands>
ets_FloatVec ets_TmplBandedMat<Bands>::row(int32_t index) const {
  const ets_FloatVec band(bandAt(vecArrE, index));
  ets_FloatVec values(widthE);
  for (int32_t i = 0; i < band.size(); ++i) values.at(offsArrE.at(index) + i) = band[i];
  return values;
}

template <class Bands>
ets_FloatMat ets_TmplBandedMat<Bands>::toDense() const {
  ets_FloatMat dense(0, heightE);
  for (int32_t r = 0; r < heightE; ++r) dense[r] = row(r);
  return dense;
}

template <class Bands>
ets_FloatVec ets_TmplBandedMat<Bands>::multiply(const ets_FloatVec& in) const {
  ets_FloatVec product(heightE);
  for (int32_t r = 0; r < heightE; ++r) {
    const auto& band = bandAt(vecArrE, r);
    if (band.size() > 0) product[r] = dot(band, in.data() + offsArrE[r]);
  }
  return product;
}

template class ets_TmplBandedMat<ets_FloatVecArr>;
template class ets_TmplBandedMat<ebs_ObjectArr>;

EBS_DEFINE_VALUE_CLASS(ets_SparseMat);

void ets_SparseMat::describe(ebs_Schema<Self>& s) {
  describeBands(s);
  s.assignFrom<ets_FloatMat>([](Self& self, const ets_FloatMat& dense) {
    self.size(dense.width(), dense.height());
    for (int32_t r = 0; r < dense.height(); ++r) self.row(r, dense[r]);
  });
}

void ets_SparseMat::size(int32_t width, int32_t height) {
  vecArrE = ets_FloatVecArr(height);
  offsArrE = ebs_IntArr(height);
  widthE = width;
  heightE = height;
}

void ets_SparseMat::row(int32_t index, const ets_FloatVec& values) {
  const char* signature =
      "ets_FloatVec ets_SparseMat::row( int32 indexA, const ets_FloatVec& vecA )";
  if (index < 0 || index >= heightE) throw ert_Error("%s:\nindexA is out of range", signature);
  if (values.size() != widthE) throw ert_Error("%s:\nvecA has wrong size", signature);

  const float length = std::sqrt(values.sqrNorm());
  const float scale = length != 0 ? static_cast<float>(std::sqrt(widthE)) / length : 0;
  const auto matters = [&](int32_t i) { return std::abs(scale * values[i]) >= kNegligibleShare; };
  int32_t end = widthE;
  while (end > 0 && !matters(end - 1)) --end;
  int32_t first = 0;
  while (first < end && !matters(first)) ++first;
  vecArrE[index] = values.subVec(end - first, first);
  offsArrE[index] = first;
}

const ets_VectorMap& ets_SparseMat::map(const ets_FloatVec& in, ets_FloatVec& out) const {
  if (in.size() != widthE) {
    throw ert_Error(
        "const ets_VectorMap& ets_SparseMat::map( const ets_FloatVec& inVecA, ets_FloatVec& "
        "outVecA "
        ") const:\ninVecA has wrong size");
  }
  out = multiply(in);
  return *this;
}

EBS_DEFINE_VALUE_CLASS(ets_CompactMat);

void ets_CompactMat::describe(ebs_Schema<Self>& s) { describeBands(s); }

const ets_VectorMap& ets_CompactMat::map(const ets_FloatVec& in, ets_FloatVec& out) const {
  if (in.size() != widthE) {
    throw ert_Error(
        "const ets_VectorMap& ets_CompactMat::map( const ets_FloatVec& inVecA, ets_FloatVec& "
        "outVecA ) const:\ninVecA has wrong size %i - it should be %i",
        in.size(), widthE);
  }
  out = multiply(in);
  return *this;
}

EBS_DEFINE_VALUE_CLASS(ets_SparseAlt);
EBS_DEFINE_VALUE_CLASS(ets_CompactAlt);

void ets_SparseAlt::describe(ebs_Schema<Self>& s) {
  describeAlt(s);
  s.assignFrom<ets_FloatAlt>([](Self& self, const ets_FloatAlt& dense) {
    self.mat = dense.mat;
    self.vec = dense.vec;
  });
}

void ets_CompactAlt::describe(ebs_Schema<Self>& s) { describeAlt(s); }

}  // namespace pictor
