#include "pictor/face_toolkit/ets/linear/vectors.h"

#include <algorithm>
#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/values/numeric.h"
#include "pictor/face_toolkit/ets/compact/compact_vec.h"

namespace pictor {
namespace {

constexpr char kFloatSizeError[] = "%s:\nfloatVecA.sizeE (%i) != sizeE (%i)";
constexpr char kDoubleSizeError[] = "%s:\ndoubleVecA.sizeE (%i) != sizeE (%i)";

// `kSign` is 1 or -1, so the product is exact.
template <int kSign, class Vec>
Vec& accumulate(Vec& sum, const Vec& term, const char* sizeError, const char* signature) {
  if (term.empty()) return sum;
  if (sum.empty()) return sum = term * kSign;
  if (sum.size() != term.size()) throw ert_Error(sizeError, signature, term.size(), sum.size());
  for (int32_t i = 0; i < sum.size(); ++i) sum[i] += kSign * term[i];
  return sum;
}

template <class Vec>
Vec& scale(Vec& vec, typename Vec::value_type factor) {
  for (auto& element : vec) element *= factor;
  return vec;
}

template <class Vec>
auto dot(const Vec& a, const Vec& b) {
  if (b.size() < a.size()) {
    throw ert_Error("%s::operator*( const %s& ) const:\nargument has size %i - it should be %i",
                    a.className(), a.className(), b.size(), a.size());
  }
  return ebs_dotProduct(a.data(), b.data(), a.size());
}

template <class Vec>
Vec& scaleToUnitLength(Vec& vec) {
  const typename Vec::value_type length = std::sqrt(static_cast<double>(vec * vec));
  return length != 0 ? vec *= 1 / length : vec;
}

// Lets the vector take these classes by the conversion of its array.
template <class... Sources, class Vec>
void assignAsArray(ebs_Schema<Vec>& s) {
  const auto assign = [](Vec& self, const ebs_Object& source) { self.Base::operator=(source); };
  (s.template assignFrom<Sources>(assign), ...);
}

}  // namespace

EBS_DEFINE_VALUE_CLASS(ets_FloatVec);

void ets_FloatVec::describe(ebs_Schema<Self>& s) {
  const auto import = [](Self& self, const auto& source) { self.import(source); };
  s.assignFrom<ets_DoubleVec>(import);
  s.assignFrom<ets_ComplexVec>(import);
  s.assignFrom<ets_AbsPhaseVec>(import);
  s.assignFrom<ets_CompactVec>([](Self& self, const ets_CompactVec& vec) { vec.expand(self); });
  s.ownClassConvertText();
}

ets_FloatVec& ets_FloatVec::operator+=(const ets_FloatVec& other) {
  return accumulate<1>(*this, other, kFloatSizeError,
                       "ets_FloatVec& ets_FloatVec::operator+=( const ets_FloatVec& floatVecA )");
}

ets_FloatVec& ets_FloatVec::operator-=(const ets_FloatVec& other) {
  return accumulate<-1>(*this, other, kFloatSizeError,
                        "ets_FloatVec& ets_FloatVec::operator-=( const ets_FloatVec& floatVecA )");
}

ets_FloatVec& ets_FloatVec::operator*=(float factor) { return scale(*this, factor); }

ets_FloatVec ets_FloatVec::operator+(const ets_FloatVec& other) const {
  return std::move(ets_FloatVec(*this) += other);
}

ets_FloatVec ets_FloatVec::operator-(const ets_FloatVec& other) const {
  return std::move(ets_FloatVec(*this) -= other);
}

ets_FloatVec ets_FloatVec::operator*(float factor) const {
  return std::move(ets_FloatVec(*this) *= factor);
}

float ets_FloatVec::operator*(const ets_FloatVec& other) const { return dot(*this, other); }

ets_FloatVec& ets_FloatVec::normalize() { return scaleToUnitLength(*this); }

ets_FloatVec ets_FloatVec::normalized() const { return std::move(ets_FloatVec(*this).normalize()); }

ets_FloatVec ets_FloatVec::subVec(int32_t count, int32_t offset) const {
  offset = std::clamp(offset, 0, size());
  ets_FloatVec part;
  part.assignValues(data() + offset, std::clamp(count, 0, size() - offset));
  return part;
}

EBS_DEFINE_VALUE_CLASS(ets_DoubleVec);

void ets_DoubleVec::describe(ebs_Schema<Self>& s) {
  assignAsArray<ets_FloatVec, ets_ComplexVec, ets_AbsPhaseVec>(s);
  s.ownClassConvertText();
}

ets_DoubleVec& ets_DoubleVec::operator-=(const ets_DoubleVec& other) {
  return accumulate<-1>(
      *this, other, kDoubleSizeError,
      "ets_DoubleVec& ets_DoubleVec::operator-=( const ets_DoubleVec& doubleVecA )");
}

ets_DoubleVec& ets_DoubleVec::operator*=(double factor) { return scale(*this, factor); }

ets_DoubleVec ets_DoubleVec::operator*(double factor) const {
  return std::move(ets_DoubleVec(*this) *= factor);
}

double ets_DoubleVec::operator*(const ets_DoubleVec& other) const { return dot(*this, other); }

ets_DoubleVec& ets_DoubleVec::normalize() { return scaleToUnitLength(*this); }

EBS_DEFINE_VALUE_CLASS(ets_ComplexVec);
EBS_DEFINE_VALUE_CLASS(ets_AbsPhaseVec);

void ets_ComplexVec::describe(ebs_Schema<Self>& s) { assignAsArray<ebs_ComplexArr>(s); }
void ets_AbsPhaseVec::describe(ebs_Schema<Self>& s) { assignAsArray<ebs_AbsPhaseArr>(s); }

}  // namespace pictor
