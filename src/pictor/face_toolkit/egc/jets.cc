#include "pictor/face_toolkit/egc/jets.h"

#include <algorithm>
#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/values/numeric.h"
#include "pictor/face_toolkit/egc/jet_trafos.h"

namespace pictor {
namespace {

// Phase units per radian (32768 / pi), and radians per unit.
constexpr double kUnitsPerRadian = 10430.378350470453;
constexpr float kRadiansPerUnit = 0.00009587379924285257f;
// Neighbouring wavelets further apart in length than this belong to different levels.
constexpr double kLevelTolerance = 0.001;

float magnitude(const ebs_AbsPhase& entry) { return entry.abs; }
float magnitude(float entry) { return entry; }

// The weighted least-squares fit of d to the phase differences kx * dx - ky * dy.
struct DispFit {
  float phiX = 0;
  float phiY = 0;
  float gXX = 0;
  float gXY = 0;
  float gYY = 0;

  void add(float weight, const ets_Float2DVec& k, float difference) {
    const float u = k.x;
    const float v = -k.y;
    phiX += weight * u * difference;
    phiY += weight * v * difference;
    gXX += weight * u * u;
    gXY += weight * u * v;
    gYY += weight * v * v;
  }

  // Replaces the estimate unless the system is singular.
  void solve(ets_Float2DVec& d) const {
    const float det = gXX * gYY - gXY * gXY;
    if (det == 0) return;
    d.x = (gYY * phiX - gXY * phiY) / det;
    d.y = (gXX * phiY - gXY * phiX) / det;
  }
};

float predictedPhase(const ets_Float2DVec& k, const ets_Float2DVec& d) {
  return k.x * d.x - k.y * d.y;
}

float residual(const ebs_AbsPhase& a, const ebs_AbsPhase& b, const ets_Float2DVec& k,
               const ets_Float2DVec& d) {
  return egc_phaseDiff(a.phase, b.phase, predictedPhase(k, d)) * kRadiansPerUnit;
}

// Both forms of the estimate over [begin, end): coarse to fine, then the compensated similarity.
float estimate(const ebs_AbsPhase* jet1, const ebs_AbsPhase* jet2, const ets_Float2DVec* k,
               const float* kLengths, int32_t begin, int32_t end, ets_Float2DVec& d) {
  d = ets_Float2DVec(0, 0);
  if (end - begin <= 1) return 0;
  DispFit fit;
  for (int32_t j = end - 1; j >= begin; --j) {
    const float predicted = predictedPhase(k[j], d);
    const float difference = residual(jet1[j], jet2[j], k[j], d) + predicted;
    fit.add(jet1[j].abs * jet2[j].abs, k[j], difference);
    const bool levelDone =
        j == begin || static_cast<double>(kLengths[j - 1]) > kLengths[j] + kLevelTolerance;
    if (levelDone) fit.solve(d);
  }
  float similarity = 0;
  for (int32_t j = begin; j < end; ++j) {
    const double r = residual(jet1[j], jet2[j], k[j], d);
    const float weight = jet1[j].abs * jet2[j].abs;
    similarity = static_cast<float>(similarity + weight * (1.0 - r * r / 2));
  }
  return similarity;
}

const char* const kCannotCompare =
    "float %s::sim( const evc_Cue& cueA ) const: cannot compare %s to %s";

// The magnitude products read the other jet over this one's length.
void requireLength(const char* className, int32_t otherLength, int32_t length) {
  if (otherLength < length) {
    throw ert_Error("float %s::sim( const evc_Cue& cueA ) const: cueA has %i entries, *this %i",
                    className, otherLength, length);
  }
}

}  // namespace

int16_t egc_phaseDiff(ebs_Phase phase1, ebs_Phase phase2, float predicted) {
  const auto units = static_cast<int32_t>(std::lrint(predicted * kUnitsPerRadian));
  return static_cast<int16_t>(static_cast<uint32_t>(phase1.angle) - phase2.angle - units);
}

float egc_estimateDisp(const ebs_AbsPhase* jet1, const ebs_AbsPhase* jet2, const ets_Float2DVec* k,
                       const float* kLengths, int32_t count, ets_Float2DVec& displacement) {
  return estimate(jet1, jet2, k, kLengths, 0, count, displacement);
}

float egc_estimateDispRange(const ebs_AbsPhase* jet1, const ebs_AbsPhase* jet2,
                            const ets_Float2DVec* k, const float* kLengths, int32_t start,
                            int32_t count, ets_Float2DVec& displacement) {
  const float similarity = estimate(jet1, jet2, k, kLengths, start, start + count, displacement);
  if (count <= 1) return similarity;
  float squares1 = 0;
  float squares2 = 0;
  for (int32_t j = start; j < start + count; ++j) {
    squares1 += jet1[j].abs * jet1[j].abs;
    squares2 += jet2[j].abs * jet2[j].abs;
  }
  const double norm = std::sqrt(static_cast<double>(squares1 * squares2));
  // A range without energy in either jet has nothing to compare.
  return norm > 0 ? static_cast<float>(similarity / norm) : 0.f;
}

template <class Entry>
void egc_TmplJet<Entry>::normalize() {
  float squares = 0;
  for (int32_t i = 0; i < lengthE; ++i) squares += magnitude(viewE[i]) * magnitude(viewE[i]);
  const double length = std::sqrt(static_cast<double>(squares));
  const auto factor = static_cast<float>(std::fabs(length > 0 ? 1 / length : 1.0));
  for (int32_t i = 0; i < lengthE; ++i) {
    if constexpr (std::is_same_v<Entry, float>) {
      viewE[i] *= factor;
    } else {
      viewE[i].abs *= factor;
    }
  }
}

template <class Entry>
ebs_ObjectPtr egc_TmplJet<Entry>::paramPtr(int32_t precision) const {
  return egc_createTrafo(classId(), gaborParamE, precision);
}

template <class Entry>
void egc_TmplJet<Entry>::writeJet(esm_OutStream& out) const {
  out.field("gabor param ref = ", gaborParamE);
  out.field("size = ", lengthE);
  if (out.isText()) {
    for (int32_t i = 0; i < lengthE; ++i) {
      out << viewE[i];
      if constexpr (std::is_same_v<Entry, float>) out.label(" ");
    }
    out.label("\n");
  } else if constexpr (std::is_same_v<Entry, float>) {
    out.write(viewE, sizeof(float), lengthE);
  } else {
    for (int32_t i = 0; i < lengthE; ++i) out << viewE[i];
  }
}

template <class Entry>
void egc_TmplJet<Entry>::readJet(esm_InStream& in) {
  in.field("gabor param ref =", gaborParamE);
  // A magnitude-phase entry takes six bytes in binary, a magnitude four.
  const int32_t count = in.label("size =").readCount(std::is_same_v<Entry, float> ? 4 : 6);
  size(count);
  for (int32_t i = 0; i < count; ++i) in >> viewE[i];
}

template class egc_TmplJet<ebs_AbsPhase>;
template class egc_TmplJet<float>;

EBS_DEFINE_VALUE_CLASS(egc_APhCue);

void egc_APhCue::describe(ebs_Schema<Self>& s) { s.custom(&Self::writeJet, &Self::readJet); }

float egc_APhCue::absSquareSum() const {
  float sum = 0;
  for (int32_t i = 0; i < lengthE; ++i) sum += viewE[i].abs * viewE[i].abs;
  return sum;
}

void egc_checkEntryRange(int32_t start, int32_t count, int32_t length, const char* signature) {
  if (start < 0 || count < 0 || start > length - count) {
    throw ert_RangeError("%s: entries [ %i, %i ) are outside [ 0, %i )", signature, start,
                         int64_t{start} + count, length);
  }
}

float egc_APhCue::absProduct(const egc_APhCue& other) const {
  // The sum runs over this jet's length; a shorter other jet would be read past its end.
  if (other.lengthE < lengthE) {
    throw ert_RangeError(
        "float egc_APhCue::absProduct( const egc_APhCue& cueA ) const: cueA has %i entries, "
        "*this %i",
        other.lengthE, lengthE);
  }
  float sum = 0;
  for (int32_t i = 0; i < lengthE; ++i) sum += viewE[i].abs * other.viewE[i].abs;
  return sum;
}

float egc_APhCue::absCorrelation(const egc_APhCue& other, int32_t start, int32_t count) const {
  egc_checkEntryRange(start, count, std::min(lengthE, other.lengthE),
                      "float egc_APhCue::absCorrelation( const egc_APhCue& cueA, int32 startA, "
                      "int32 countA ) const");
  float products = 0;
  float squares1 = 0;
  float squares2 = 0;
  for (int32_t i = start; i < start + count; ++i) {
    products += viewE[i].abs * other.viewE[i].abs;
    squares1 += viewE[i].abs * viewE[i].abs;
    squares2 += other.viewE[i].abs * other.viewE[i].abs;
  }
  const double norm = std::sqrt(static_cast<double>(squares1 * squares2));
  return norm > 0 ? static_cast<float>(products / norm) : 0.f;
}

float egc_APhCue::sim(const evc_Cue& other) const {
  const uint32_t id = other.classId().id();
  if (id == staticClassId().id()) {
    const auto& jet = static_cast<const egc_APhCue&>(other);
    requireLength("egc_APhCue", jet.size(), lengthE);
    return absProduct(jet);
  }
  if (id == egc_AbsCue::staticClassId().id()) {
    return static_cast<const egc_AbsCue&>(other).sim(*this);
  }
  throw ert_Error(kCannotCompare, "egc_APhCue", className(), other.className());
}

float egc_APhCue::disp(const evc_Cue& other, ets_Float2DVec& displacement) const {
  const auto& jet = ebs_checkedCast<egc_APhCue>(other);
  if (jet.size() < lengthE) {
    throw ert_Error(
        "float egc_APhCue::disp( const evc_Cue& cueA, ets_Float2DVec& vecA ) const: cueA has %i "
        "entries, *this %i",
        jet.size(), lengthE);
  }
  // A stored jet may hold more entries than its bank has wave vectors; the estimate would read
  // past the bank's wave vectors and lengths for them.
  if (gaborParamE.size() < lengthE) {
    throw ert_Error(
        "float egc_APhCue::disp( const evc_Cue& cueA, ets_Float2DVec& vecA ) const: *this has %i "
        "entries, its gabor param %i wavelets",
        lengthE, gaborParamE.size());
  }
  return egc_estimateDisp(viewE, jet.viewE, gaborParamE.kArr().data(),
                          gaborParamE.kLengthArr().data(), lengthE, displacement);
}

float egc_APhCue::dispRange(const egc_APhCue& other, int32_t start, int32_t count,
                            ets_Float2DVec& displacement) const {
  egc_checkEntryRange(start, count, std::min({lengthE, other.lengthE, gaborParamE.size()}),
                      "float egc_APhCue::dispRange( const egc_APhCue& cueA, int32 startA, int32 "
                      "countA, ets_Float2DVec& vecA ) const");
  return egc_estimateDispRange(viewE, other.viewE, gaborParamE.kArr().data(),
                               gaborParamE.kLengthArr().data(), start, count, displacement);
}

EBS_DEFINE_VALUE_CLASS(egc_AbsCue);

void egc_AbsCue::describe(ebs_Schema<Self>& s) {
  s.custom(&Self::writeJet, &Self::readJet);
  s.assignFrom<egc_APhCue>([](Self& self, const egc_APhCue& jet) { self = jet; });
}

egc_AbsCue& egc_AbsCue::operator=(const egc_APhCue& magnitudes) {
  gaborParamE = magnitudes.gaborParam();
  size(magnitudes.size());
  for (int32_t i = 0; i < lengthE; ++i) viewE[i] = magnitudes[i].abs;
  return *this;
}

float egc_AbsCue::sim(const evc_Cue& other) const {
  const uint32_t id = other.classId().id();
  if (id == staticClassId().id()) {
    const auto& jet = static_cast<const egc_AbsCue&>(other);
    requireLength("egc_AbsCue", jet.size(), lengthE);
    return ebs_dotProduct(viewE, jet.viewE, lengthE);
  }
  if (id == egc_APhCue::staticClassId().id()) return sim(static_cast<const egc_APhCue&>(other));
  throw ert_Error(kCannotCompare, "egc_AbsCue", className(), other.className());
}

float egc_AbsCue::sim(const egc_APhCue& other) const {
  if (other.size() != lengthE) {
    throw ert_Error(
        "float egc_AbsCue::sim( const evc_APhCue& cueA ) const: *this (%i) and cueA (%i) differ in "
        "size",
        lengthE, other.size());
  }
  float sum = 0;
  for (int32_t i = 0; i < lengthE; ++i) sum += viewE[i] * other[i].abs;
  return sum;
}

}  // namespace pictor
