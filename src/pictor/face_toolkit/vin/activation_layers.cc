#include "pictor/face_toolkit/vin/activation_layers.h"

#include <cmath>

#include "pictor/face_toolkit/ets/fast_fermi.h"
#include "pictor/face_toolkit/vin/int8_activation_layers.h"
#include "pictor/face_toolkit/vin/layer_schemas.h"

namespace pictor {

double vin_tanh(double x) {
  // Beyond 20 the quotient is +-1 in double already; past about 710 exp overflows and the
  // quotient would be NaN, so the ends answer +-1 at once.
  constexpr double kSaturated = 20;
  if (x > kSaturated) return 1;
  if (x < -kSaturated) return -1;
  const double e = std::exp(x);
  return (e - 1 / e) / (e + 1 / e);
}

EBS_DEFINE_CLASS(vin_BiasedFermiLayer);
EBS_DEFINE_CLASS(vin_BiasedTanhLayer);
EBS_DEFINE_CLASS(vin_TanhLayer);
EBS_DEFINE_CLASS(vin_ClinActLayer);
EBS_DEFINE_CLASS(vin_RlinActLayer);
EBS_DEFINE_CLASS(vin_BundledNormLayer);
EBS_DEFINE_CLASS(vin_BundledMaxPoolLayer);

namespace {

template <class Layer>
void describeBiased(ebs_Schema<Layer>& s) {
  vin_describeElementLayer(s);
  s.field("bias =   ", &Layer::biasE);
}

float tanhOf(float x) { return static_cast<float>(vin_tanh(x)); }

}  // namespace

void vin_BiasedFermiLayer::describe(ebs_Schema<Self>& s) { describeBiased(s); }
void vin_BiasedTanhLayer::describe(ebs_Schema<Self>& s) { describeBiased(s); }
void vin_TanhLayer::describe(ebs_Schema<Self>& s) { vin_describeElementLayer(s); }
void vin_ClinActLayer::describe(ebs_Schema<Self>& s) { vin_describeElementLayer(s); }
void vin_RlinActLayer::describe(ebs_Schema<Self>& s) { vin_describeElementLayer(s); }

void vin_BundledNormLayer::describe(ebs_Schema<Self>& s) { vin_describeNormLayer(s); }

void vin_BundledMaxPoolLayer::describe(ebs_Schema<Self>& s) { vin_describeMaxPoolLayer(s); }

void vin_BiasedFermiLayer::fwdMap(const vin_Offset& fOff, const vin_Offset& rOff,
                                  const vin_Image& fImg, vin_Image& rImg) const {
  mapBiased(fOff, rOff, fImg, rImg, biasE, ets_fastFermi);
}

void vin_BiasedTanhLayer::fwdMap(const vin_Offset& fOff, const vin_Offset& rOff,
                                 const vin_Image& fImg, vin_Image& rImg) const {
  mapBiased(fOff, rOff, fImg, rImg, biasE, tanhOf);
}

void vin_TanhLayer::fwdMap(const vin_Offset& fOff, const vin_Offset& rOff, const vin_Image& fImg,
                           vin_Image& rImg) const {
  mapValues(fOff, rOff, fImg, rImg, tanhOf);
}

void vin_ClinActLayer::fwdMap(const vin_Offset& fOff, const vin_Offset& rOff, const vin_Image& fImg,
                              vin_Image& rImg) const {
  mapValues(fOff, rOff, fImg, rImg, [](float x) {
    if (x > 1) x = 1;
    if (x < -1) x = -1;
    return x;
  });
}

void vin_RlinActLayer::fwdMap(const vin_Offset& fOff, const vin_Offset& rOff, const vin_Image& fImg,
                              vin_Image& rImg) const {
  mapValues(fOff, rOff, fImg, rImg, [](float x) { return x < 0 ? 0.0f : x; });
}

void vin_BundledNormLayer::fwdMap(const vin_Offset& fOff, const vin_Offset& rOff,
                                  const vin_Image& fImg, vin_Image& rImg) const {
  const vin_BundleRows& geometry = geometryE;
  geometry.check(vin_PassCheck(*this, false), fOff, rOff, fImg, rImg);
  const int32_t bundle = geometry.fBundle;
  geometry.forEachBundle(fOff, rOff, fImg.data(), fImg.width(), rImg.data(), rImg.width(),
                         [&](const float* in, float* out) {
                           float squares = 0;
                           for (int32_t k = 0; k < bundle; ++k) squares += in[k] * in[k];
                           // The ground joins the float sum of squares in double.
                           const double norm = std::sqrt(double{squares} + groundE);
                           const auto scale = static_cast<float>(1 / norm);
                           for (int32_t k = 0; k < bundle; ++k) out[k] = in[k] * scale;
                         });
}

void vin_BundledMaxPoolLayer::fwdMap(const vin_Offset& fOff, const vin_Offset& rOff,
                                     const vin_Image& fImg, vin_Image& rImg) const {
  const vin_MaxPoolGeometry& geometry = geometryE;
  geometry.check(vin_PassCheck(*this, false), fOff, rOff, fImg, rImg);
  const int32_t bundle = geometry.fBundle;
  const ets_Int2DVec channelStep(bundle, 1);
  geometry.forEachWindow(fOff, rOff, [&](const vin_Offset& in, const vin_Offset& out) {
    float* values = rImg.row(out.y) + out.x;
    for (int32_t k = 0; k < bundle; ++k) {
      values[k] = fImg.windowMax(vin_Offset(in.x + k, in.y), channelStep, geometry.poolArea);
    }
  });
}

// ---- conversion ----

ebs_ObjectRef vin_BiasedTanhLayer::convertToInt8() const {
  ebs_ObjectRef converted;
  auto& layer = converted.create<vin_BiasedTanhInt8Layer>();
  layer.rAreaE = rArea();
  layer.biasE.fromFloat(biasE);
  return converted;
}

namespace {

template <class Int8Layer>
ebs_ObjectRef convertElements(const vin_ElementLayer& layer) {
  ebs_ObjectRef converted;
  converted.create<Int8Layer>().rAreaE = layer.rArea();
  return converted;
}

}  // namespace

ebs_ObjectRef vin_TanhLayer::convertToInt8() const {
  return convertElements<vin_TanhInt8Layer>(*this);
}

ebs_ObjectRef vin_ClinActLayer::convertToInt8() const {
  return convertElements<vin_ClinActInt8Layer>(*this);
}

ebs_ObjectRef vin_RlinActLayer::convertToInt8() const {
  return convertElements<vin_RlinActInt8Layer>(*this);
}

ebs_ObjectRef vin_BundledNormLayer::convertToInt8() const {
  ebs_ObjectRef converted;
  auto& layer = converted.create<vin_BundledNormInt8Layer>();
  layer.geometryE = geometryE;
  layer.groundE = groundE;
  return converted;
}

ebs_ObjectRef vin_BundledMaxPoolLayer::convertToInt8() const {
  ebs_ObjectRef converted;
  auto& layer = converted.create<vin_BundledMaxPoolInt8Layer>();
  layer.geometryE = geometryE;
  layer.fAreaE = fArea();
  layer.rAreaE = rArea();
  return converted;
}

}  // namespace pictor
