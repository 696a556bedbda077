#include "pictor/face_toolkit/vin/int8_activation_layers.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "pictor/face_toolkit/vin/activation_layers.h"
#include "pictor/face_toolkit/vin/layer_schemas.h"

namespace pictor {

int8_t vin_unitCode(double t) {
  const double code = t * 128;
  if (code < -128) return -128;
  if (code > 127) return 127;
  // A NaN (0 at a front exponent whose unit is infinite) has no code; it gives 0.
  if (std::isnan(code)) return 0;
  return static_cast<int8_t>(std::nearbyint(code));
}

EBS_DEFINE_CLASS(vin_BiasedTanhInt8Layer);
EBS_DEFINE_CLASS(vin_TanhInt8Layer);
EBS_DEFINE_CLASS(vin_ClinActInt8Layer);
EBS_DEFINE_CLASS(vin_RlinActInt8Layer);
EBS_DEFINE_CLASS(vin_BundledNormInt8Layer);
EBS_DEFINE_CLASS(vin_BundledMaxPoolInt8Layer);

namespace {

constexpr int32_t kUnitExp = -7;

}  // namespace

void vin_BiasedTanhInt8Layer::describe(ebs_Schema<Self>& s) {
  vin_describeElementLayer(s);
  s.field("bias =   ", &Self::biasE);
}

void vin_TanhInt8Layer::describe(ebs_Schema<Self>& s) { vin_describeElementLayer(s); }
void vin_ClinActInt8Layer::describe(ebs_Schema<Self>& s) { vin_describeElementLayer(s); }
void vin_RlinActInt8Layer::describe(ebs_Schema<Self>& s) { vin_describeElementLayer(s); }

void vin_BundledNormInt8Layer::describe(ebs_Schema<Self>& s) { vin_describeNormLayer(s); }

void vin_BundledMaxPoolInt8Layer::describe(ebs_Schema<Self>& s) { vin_describeMaxPoolLayer(s); }

void vin_BiasedTanhInt8Layer::fwdMap(const vin_Offset& fOff, const vin_Offset& rOff,
                                     const vin_Int8Image& fImg, vin_Int8Image& rImg,
                                     ebs_ObjectStack&) const {
  // The front's exponent is read before the result's is set, which may be the same image's.
  const double frontUnit = std::ldexp(1.0, fImg.exp());
  const double biasUnit = std::ldexp(1.0, biasE.exp());
  rImg.exp(kUnitExp);
  vin_checkBias(vin_PassCheck(*this, true), rAreaE, biasE);
  mapValues(fOff, rOff, fImg, rImg, kUnitExp, [&](int8_t q, int32_t j, int32_t i) {
    return vin_unitCode(vin_tanh(biasE.row(i)[j] * biasUnit + q * frontUnit));
  });
}

void vin_TanhInt8Layer::fwdMap(const vin_Offset& fOff, const vin_Offset& rOff,
                               const vin_Int8Image& fImg, vin_Int8Image& rImg,
                               ebs_ObjectStack&) const {
  const double unit = std::ldexp(1.0, fImg.exp());
  mapValues(fOff, rOff, fImg, rImg, kUnitExp,
            [unit](int8_t q, int32_t, int32_t) { return vin_unitCode(vin_tanh(q * unit)); });
}

void vin_ClinActInt8Layer::fwdMap(const vin_Offset& fOff, const vin_Offset& rOff,
                                  const vin_Int8Image& fImg, vin_Int8Image& rImg,
                                  ebs_ObjectStack&) const {
  // The code of 1.0; from 2^7 on only the int8 range clamps.
  const int32_t exp = fImg.exp();
  const int32_t one = exp > 0 ? 0 : exp <= -7 ? 128 : 1 << -exp;
  mapValues(fOff, rOff, fImg, rImg, exp, [one](int8_t q, int32_t, int32_t) {
    return static_cast<int8_t>(std::clamp<int32_t>(std::clamp<int32_t>(q, -one, one), -128, 127));
  });
}

void vin_RlinActInt8Layer::fwdMap(const vin_Offset& fOff, const vin_Offset& rOff,
                                  const vin_Int8Image& fImg, vin_Int8Image& rImg,
                                  ebs_ObjectStack&) const {
  mapValues(fOff, rOff, fImg, rImg, fImg.exp(),
            [](int8_t q, int32_t, int32_t) { return q < 0 ? int8_t{0} : q; });
}

void vin_BundledNormInt8Layer::fwdMap(const vin_Offset& fOff, const vin_Offset& rOff,
                                      const vin_Int8Image& fImg, vin_Int8Image& rImg,
                                      ebs_ObjectStack&) const {
  const vin_BundleRows& geometry = geometryE;
  const int32_t exp = fImg.exp();
  rImg.exp(kUnitExp);
  geometry.check(vin_PassCheck(*this, true), fOff, rOff, fImg, rImg);
  // q^2 2^(2 e_f) is the real square; k is the scale in units of 2^-(23 + e_f), so that k q
  // shifted by 16 is in units of 2^-7.
  const double unit = std::ldexp(1.0, exp);
  const auto squareUnit = static_cast<float>(unit * unit);
  const auto scaleUnit = static_cast<float>(std::ldexp(unit, 23));
  const int32_t bundle = geometry.fBundle;
  geometry.forEachBundle(
      fOff, rOff, fImg.data(), fImg.width(), rImg.data(), rImg.width(),
      [&](const int8_t* in, int8_t* out) {
        // Exact, in 64 bits for bundles beyond 2^17 values.
        int64_t squares = 0;
        for (int32_t k = 0; k < bundle; ++k) squares += int32_t{in[k]} * in[k];
        const float norm = groundE + squareUnit * static_cast<float>(squares);
        // A norm of 0 (only zeros) or below gives the scale 0; the values are 0 then anyway.
        const int64_t scale =
            norm > 0
                ? base::SaturatingCast<int32_t>(std::nearbyint(scaleUnit / std::sqrt(double{norm})))
                : 0;
        for (int32_t k = 0; k < bundle; ++k) {
          out[k] =
              static_cast<int8_t>(std::clamp<int64_t>((scale * in[k] + 32768) >> 16, -128, 127));
        }
      });
}

void vin_BundledMaxPoolInt8Layer::fwdMap(const vin_Offset& fOff, const vin_Offset& rOff,
                                         const vin_Int8Image& fImg, vin_Int8Image& rImg,
                                         ebs_ObjectStack&) const {
  const vin_MaxPoolGeometry& geometry = geometryE;
  rImg.exp(fImg.exp());
  geometry.check(vin_PassCheck(*this, true), fOff, rOff, fImg, rImg);
  geometry.forEachWindow(fOff, rOff, [&](const vin_Offset& in, const vin_Offset& out) {
    fImg.windowMax(in, geometry.fBundle, geometry.poolArea, rImg.row(out.y) + out.x);
  });
}

}  // namespace pictor
