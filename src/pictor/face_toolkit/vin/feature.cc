#include "pictor/face_toolkit/vin/feature.h"

#include <algorithm>
#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ert/format.h"
#include "pictor/face_toolkit/vlf/patch.h"

namespace pictor {

namespace {

// Features read in their stored form: fields in braces, labels in any order.
template <class Feature>
void describeFeature(ebs_Schema<Feature>& s) {
  s.version(100);
  s.braced();
  s.field("patch width =        ", &Feature::patchWidthE);
  s.field("patch height =       ", &Feature::patchHeightE);
  s.field("ground variance =    ", &Feature::groundVarianceE);
  s.field("min variance =       ", &Feature::minVarianceE);
  s.field("specs =              ", &Feature::specsE);
  s.field("factor =             ", &Feature::factorE);
  s.field("rej thr =            ", &Feature::rejThrE);
  s.field("normalize variance = ", &Feature::normalizeVarianceE);
  s.field("net =                ", &Feature::netE);
  s.field("classic confidence = ", &Feature::classicConfidenceE);
}

template <class Net>
const char* expectedNetName();
template <>
const char* expectedNetName<vin_Net>() {
  return "vin_Net";
}
template <>
const char* expectedNetName<vin_Int8Net>() {
  return "vin_Int8Net";
}

// The patch's pixels row by row; a patch read from a stream points at none.
const uint8_t* pixelsOf(const vlf_Patch& patch, const char* signature) {
  if (!patch.pixelE) throw ert_Error("%s:\npatch is not placed on an image", signature);
  return patch.pixelE;
}

}  // namespace

template <class Net>
const Net* vin_TmplFeature<Net>::net() const {
  if (netE.empty()) return nullptr;
  return &netE.object<Net>();
}

template <class Net>
void vin_TmplFeature<Net>::checkIntegrity() const {
  const std::string signature = ert_format("void %s::checkIntegrity() const", className());
  if (netE.empty()) throw ert_Error("%s:\nnetwork is missing", signature);
  const Net* network = ebs_cast<Net>(netE.get());
  if (!network) {
    throw ert_Error("%s:\nincorrect network (%s); %s expected.", signature, netE.get()->className(),
                    expectedNetName<Net>());
  }
  const vin_ImageSize& front = network->fArea();
  if (front.w != patchWidthE || front.h != patchHeightE) {
    throw ert_Error("%s:\nnetwork front area (%ix%i) differs from patch size (%ix%i).", signature,
                    front.w, front.h, patchWidthE, patchHeightE);
  }
  if (network->rArea().count() == 0) throw ert_Error("%s:\nnetwork has no output", signature);
}

template <class Net>
float vin_TmplFeature<Net>::activity(const vlf_Patch& patch) const {
  if (netE.empty()) return 0;
  if (patch.widthE != patchWidthE || patch.heightE != patchHeightE) {
    throw ert_Error("%s:\npatch size mismatch",
                    ert_format("float %s::activity( const vlf_Patch& patchA ) const", className()));
  }
  return networkOutput(patch) * factorE;
}

template <class Net>
int32_t vin_TmplFeature<Net>::process(const vlf_Patch& patch, vlf_Opinion& opinion) const {
  if (netE.empty()) {
    opinion.statusE = vlf_kPassed;
    return vlf_kPassed;
  }
  const float output = networkOutput(patch);
  opinion.stagesE += 1;
  opinion.stageE += 1;
  opinion.activityE += output * factorE;
  const float margin = opinion.activityE - rejThrE;
  opinion.statusE = margin > 0 ? vlf_kPassed : vlf_kRejected;
  if (classicConfidenceE) {
    if (margin > 0) opinion.confidenceE += margin;
  } else {
    opinion.confidenceE += margin > 0 ? margin + 1 : static_cast<float>(1 / (1 - double{margin}));
  }
  return opinion.statusE;
}

template <class Net>
void vin_TmplFeature<Net>::roll(float) {
  throw ert_Error("%s:\nFunction is not implemented",
                  ert_format("void %s::roll( float angleA )", className()));
}

template <class Net>
void vin_TmplFeature<Net>::mirror(float) {
  throw ert_Error("%s:\nFunction is not implemented",
                  ert_format("void %s::mirror( float angleA )", className()));
}

template class vin_TmplFeature<vin_Net>;
template class vin_TmplFeature<vin_Int8Net>;

// ---- vin_Feature ----

EBS_DEFINE_CLASS(vin_Feature);

void vin_Feature::describe(ebs_Schema<Self>& s) { describeFeature(s); }

void vin_Feature::patchImage(const vlf_Patch& patch, vin_Image& image) const {
  const uint8_t* pixels = pixelsOf(
      patch, "void vin_Feature::patchImage( const vlf_Patch& patchA, vin_Image& imageA ) const");
  const int32_t w = patch.widthE;
  const int32_t h = patch.heightE;
  image.size(w, h);
  // The stored networks were trained on this scale; it is not 1/128.
  constexpr float kPixelScale = 0.0078f;
  if (!normalizeVarianceE) {
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* row = pixels + int64_t{y} * patch.imgWidthE;
      for (int32_t x = 0; x < w; ++x) image.at(x, y) = (row[x] - 128) * kPixelScale;
    }
    return;
  }
  int64_t sum = 0;
  int64_t squares = 0;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = pixels + int64_t{y} * patch.imgWidthE;
    for (int32_t x = 0; x < w; ++x) {
      sum += row[x];
      squares += row[x] * row[x];
    }
  }
  const auto share = static_cast<float>(1.0 / (static_cast<double>(w) * h));
  const float mean = static_cast<float>(sum) * share;
  float variance = groundVarianceE + static_cast<float>(squares) * share - mean * mean;
  variance = std::max(minVarianceE, variance);
  const float scale = variance > 0 ? static_cast<float>(1 / std::sqrt(double{variance})) : 0;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = pixels + int64_t{y} * patch.imgWidthE;
    for (int32_t x = 0; x < w; ++x) image.at(x, y) = scale * (row[x] - mean);
  }
}

float vin_Feature::networkOutput(const vlf_Patch& patch) const {
  patchImage(patch, imageE);
  return net()->activity(imageE);
}

// ---- vin_Int8Feature ----

EBS_DEFINE_CLASS(vin_Int8Feature);

void vin_Int8Feature::describe(ebs_Schema<Self>& s) {
  describeFeature(s);
  s.afterRead(&Self::checkNet);
}

void vin_Int8Feature::checkNet() {
  if (netE.empty() || ebs_cast<vin_Int8Net>(netE.get())) return;
  if (const auto* floatNet = ebs_cast<vin_Net>(netE.get())) {
    netE = floatNet->convertToInt8();
    return;
  }
  throw ert_Error("%s:\ninvalid network (%s)",
                  "esm_InStream& vin_Int8Feature::read( esm_InStream& inA )",
                  netE.get()->className());
}

void vin_Int8Feature::patchImage(const vlf_Patch& patch, vin_Int8Image& image) const {
  const uint8_t* pixels = pixelsOf(patch,
                                   "void vin_Int8Feature::patchImage( const vlf_Patch& patchA, "
                                   "vin_Int8Image& imageA ) const");
  const int32_t w = patch.widthE;
  const int32_t h = patch.heightE;
  image.size(vin_ImageSize(w, h));
  const auto unnormalised = [&] {
    image.exp(-7);
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* row = pixels + int64_t{y} * patch.imgWidthE;
      for (int32_t x = 0; x < w; ++x) image.row(y)[x] = static_cast<int8_t>(row[x] - 128);
    }
  };
  if (!normalizeVarianceE) {
    unnormalised();
    return;
  }
  int64_t sum = 0;
  int64_t squares = 0;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = pixels + int64_t{y} * patch.imgWidthE;
    for (int32_t x = 0; x < w; ++x) {
      const int32_t d = row[x] - 128;
      sum += d;
      squares += d * d;
    }
  }
  const auto count = static_cast<float>(int64_t{w} * h);
  const float mean = static_cast<float>(sum) / count;
  const float variance = static_cast<float>(squares) / count + groundVarianceE - mean * mean;
  float scale = variance > 0 ? 1 / std::sqrt(variance) : 0;
  // A flat patch has no scale to bring into (0.25, 0.5]: the search below would not end.
  if (!(scale > 0) || !std::isfinite(scale)) {
    unnormalised();
    return;
  }
  int32_t exp = 0;
  while (scale < 0.5f) {
    scale *= 2;
    exp -= 1;
  }
  while (scale > 0.5f) {
    scale /= 2;
    exp += 1;
  }
  image.exp(exp);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = pixels + int64_t{y} * patch.imgWidthE;
    for (int32_t x = 0; x < w; ++x) {
      const float value = std::nearbyint(scale * (static_cast<float>(row[x] - 128) - mean));
      image.row(y)[x] = static_cast<int8_t>(std::clamp(value, -128.0f, 127.0f));
    }
  }
}

float vin_Int8Feature::networkOutput(const vlf_Patch& patch) const {
  patchImage(patch, imageE);
  return net()->activity(imageE, stackE);
}

}  // namespace pictor
