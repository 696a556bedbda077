#include "pictor/face_toolkit/egc/gabor_param.h"

#include <algorithm>
#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {
namespace {

// Neighbouring wavelets whose lengths differ by no more than this belong to one level.
constexpr float kLevelTolerance = 0.001f;
// A sorted bank may rise by less than this ratio from one wavelet to the next.
constexpr float kSortedRatio = 0.999f;
constexpr int64_t kMaxParametricWavelets = 1 << 12;

bool levelBoundary(const ebs_FloatArr& lengths, int32_t i) {
  return lengths[i - 1] > lengths[i] + kLevelTolerance;
}

// Wave vector by wave vector. The point arrays' own equality compares only their class, which
// would make banks that differ in nothing but their wave vectors equal.
bool sameVectors(const ets_Float2DVecArr& a, const ets_Float2DVecArr& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

}  // namespace

EBS_DEFINE_VALUE_CLASS(egc_GaborParam);

void egc_GaborParam::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.custom(&Self::writeBody, &Self::readBody);
}

void egc_GaborParam::createKArr(int32_t levels, int32_t directions, double maximum, double factor,
                                double sigma, double precision) {
  // A negative count would size the bank negatively; it is refused before anything changes.
  if (levels < 0 || directions < 0) {
    throw ert_RangeError(
        "void egc_GaborParam::createKArr( int32 levelsA, int32 directionsA, ... ): %i levels of %i "
        "directions",
        levels, directions);
  }
  size(ert_sizeProduct(levels, directions));
  for (int32_t level = 0; level < levels && directions > 0; ++level) {
    const double length = maximum * std::pow(factor, static_cast<double>(level));
    for (int32_t direction = 0; direction < directions; ++direction) {
      const double angle = direction * M_PI / directions;
      const ets_Float2DVec k(static_cast<float>(length * std::cos(angle)),
                             static_cast<float>(length * std::sin(angle)));
      setKernel(level * directions + direction, k, static_cast<float>(sigma),
                static_cast<float>(precision));
    }
  }
  levelsE = levels;
  directionsE = directions;
  maximumE = static_cast<float>(maximum);
  factorE = static_cast<float>(factor);
  sigmaE = static_cast<float>(sigma);
  precisionE = static_cast<float>(precision);
  parametricE = true;
  sortedE = factor <= 1;
}

void egc_GaborParam::size(int32_t count) {
  kArrE.size(count);
  kLengthArrE.size(count);
  sigmaArrE.size(count);
  precisionArrE.size(count);
  parametricE = false;
  sortedE = false;
}

void egc_GaborParam::setKernel(int32_t index, const ets_Float2DVec& k, float sigma,
                               float precision) {
  if (index < 0 || index >= size()) {
    throw ert_RangeError(
        "void egc_GaborParam::setKernel( int32 indexA, ... ): index %i is outside [ 0, %i )", index,
        size());
  }
  kArrE[index] = k;
  kLengthArrE[index] = static_cast<float>(std::sqrt(static_cast<double>(k.x * k.x + k.y * k.y)));
  sigmaArrE[index] = sigma;
  precisionArrE[index] = precision;
  parametricE = false;
  sortedE = false;
}

void egc_GaborParam::updateKLengths() {
  kLengthArrE.size(kArrE.size());
  for (int32_t i = 0; i < kArrE.size(); ++i) {
    const ets_Float2DVec& k = kArrE[i];
    kLengthArrE[i] = static_cast<float>(std::sqrt(static_cast<double>(k.x * k.x + k.y * k.y)));
  }
}

bool egc_GaborParam::isSorted() const {
  for (int32_t i = 1; i < kLengthArrE.size(); ++i) {
    if (kLengthArrE[i] > 0 && kLengthArrE[i - 1] / kLengthArrE[i] < kSortedRatio) return false;
  }
  return true;
}

int32_t egc_GaborParam::highLevelBeginIndex(int32_t skip) const {
  if (!sortedE) {
    throw ert_Error(
        "int32 egc_GaborParam::highLevelBeginIndex( int32 skipHighLevelsA ) const: parameters are "
        "not sorted");
  }
  if (skip <= 0) return 0;
  int32_t boundaries = 0;
  for (int32_t i = 1; i < size(); ++i) {
    boundaries += levelBoundary(kLengthArrE, i);
    if (boundaries >= skip) return i;
  }
  return size();
}

int32_t egc_GaborParam::lowLevelEndIndex(int32_t skip) const {
  if (!sortedE) {
    throw ert_Error(
        "int32 egc_GaborParam::lowLevelEndIndex( int32 skipHighLevelsA ) const: parameter are not "
        "sorted");
  }
  if (skip <= 0) return size();
  int32_t boundaries = 0;
  for (int32_t i = size() - 1; i >= 1; --i) {
    boundaries += levelBoundary(kLengthArrE, i);
    if (boundaries >= skip) return i;
  }
  return 0;
}

bool egc_GaborParam::sameBank(const egc_GaborParam& other, bool withPrecision) const {
  if (parametricE != other.parametricE) return false;
  if (parametricE) {
    return levelsE == other.levelsE && directionsE == other.directionsE &&
           ets_approxEqual(maximumE, other.maximumE) && ets_approxEqual(factorE, other.factorE) &&
           ets_approxEqual(sigmaE, other.sigmaE) &&
           (!withPrecision || ets_approxEqual(precisionE, other.precisionE));
  }
  return sortedE == other.sortedE && sameVectors(kArrE, other.kArrE) &&
         sigmaArrE == other.sigmaArrE && (!withPrecision || precisionArrE == other.precisionArrE);
}

bool egc_GaborParam::equals(const ebs_Object& other) const {
  const auto* param = ebs_cast<egc_GaborParam>(&other);
  return param && sameBank(*param, true);
}

bool egc_GaborParam::isCompatible(const egc_GaborParam& other) const {
  return sameBank(other, false);
}

void egc_GaborParam::clear() {
  kArrE.release();
  kLengthArrE.release();
  sigmaArrE.release();
  precisionArrE.release();
}

// Text has no flags: the array form is told by its first label, and the sorted flag is recomputed.
void egc_GaborParam::writeBody(esm_OutStream& out) const {
  if (!out.isText()) out << parametricE << sortedE;
  if (parametricE) {
    out.field("levels =     ", levelsE);
    out.field("directions = ", directionsE);
    out.field("maximum =    ", maximumE);
    out.field("factor =     ", factorE);
    out.field("sigma =      ", sigmaE);
    out.field("precision =  ", precisionE);
  } else {
    out.field("k arr =         ", kArrE);
    out.field("sigma arr =     ", sigmaArrE);
    out.field("precision arr = ", precisionArrE);
  }
}

void egc_GaborParam::readBody(esm_InStream& in) {
  bool parametric = false;
  bool sorted = false;
  if (in.isText()) {
    in.skipWhiteSpace();
    parametric = !in.lookAhead("k arr");
  } else {
    in >> parametric >> sorted;
  }
  if (parametric) {
    const auto levels = in.label("levels =").value<int32_t>();
    const auto directions = in.label("directions =").value<int32_t>();
    const auto maximum = in.label("maximum =").value<float>();
    const auto factor = in.label("factor =").value<float>();
    const auto sigma = in.label("sigma =").value<float>();
    const auto precision = in.label("precision =").value<float>();
    // Six numbers can ask for any size; no stored bank comes near this one.
    const int64_t count = int64_t{std::max(levels, 0)} * std::max(directions, 0);
    if (count > kMaxParametricWavelets) {
      throw ert_Error(
          "esm_InStream& egc_GaborParam::read( esm_InStream& inA ):\n%i levels of %i directions",
          levels, directions);
    }
    createKArr(levels, directions, maximum, factor, sigma, precision);
    return;
  }
  in.field("k arr =", kArrE);
  in.field("sigma arr =", sigmaArrE);
  in.field("precision arr =", precisionArrE);
  takeArrays();
  sortedE = in.isText() ? isSorted() : sorted;
}

// The arrays just read become the bank; they must agree in size.
void egc_GaborParam::takeArrays() {
  if (sigmaArrE.size() != kArrE.size() || precisionArrE.size() != kArrE.size()) {
    const int32_t count = kArrE.size();
    const int32_t sigmas = sigmaArrE.size();
    const int32_t precisions = precisionArrE.size();
    size(0);
    throw ert_Error(
        "esm_InStream& egc_GaborParam::read( esm_InStream& inA ):\n%i wave vectors, %i sigmas and "
        "%i precisions",
        count, sigmas, precisions);
  }
  parametricE = false;
  levelsE = directionsE = 0;
  maximumE = factorE = sigmaE = precisionE = 0;
  updateKLengths();
}

}  // namespace pictor
