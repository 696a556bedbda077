// The 8-bit twins of the float activation, normalisation and pooling layers
// (activation_layers.h), with their fields and geometry. What differs is the fixed-point
// arithmetic and the exponent that each gives its result: -7 (values in (-1, 1)) for the tanh
// layers and the normalisation, the input's for the clipping, rectifying and pooling layers.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/vin/geometry.h"
#include "pictor/face_toolkit/vin/net.h"

namespace pictor {

// 128 t rounded to the nearest (ties to even) and saturated to [-128, 127]: the code of t in
// units of 2^-7; 0 for NaN.
int8_t vin_unitCode(double t);

class vin_Int8ElementLayer : public vin_Int8Net {
 public:
  const vin_ImageSize& fArea() const override { return rAreaE; }
  const vin_ImageSize& rArea() const override { return rAreaE; }

  vin_ImageSize rAreaE;

 protected:
  vin_Int8ElementLayer() = default;

  // rImg's exponent becomes `exp` before the block is checked, so a pass that fails has set it too;
  // f(q, j, i) maps each value.
  template <class Function>
  void mapValues(const vin_Offset& fOff, const vin_Offset& rOff, const vin_Int8Image& fImg,
                 vin_Int8Image& rImg, int32_t exp, Function f) const {
    rImg.exp(exp);
    vin_checkBlock(vin_PassCheck(*this, true), rAreaE, fOff, rOff, fImg, rImg);
    vin_mapBlock(rAreaE, fOff, rOff, fImg, rImg, f);
  }
};

// tanh(b 2^e_b + q 2^e_f), b the bias value at (j, i) with the bias's exponent e_b.
class vin_BiasedTanhInt8Layer : public vin_Int8ElementLayer {
  EBS_CLASS(vin_BiasedTanhInt8Layer, vin_Int8Net);

 public:
  EBS_ASSIGNS_THROUGH(vin_Int8Net);

  vin_BiasedTanhInt8Layer() = default;

  void fwdMap(const vin_Offset& fOff, const vin_Offset& rOff, const vin_Int8Image& fImg,
              vin_Int8Image& rImg, ebs_ObjectStack& stack) const override;
  using vin_Int8Net::fwdMap;
  void clear() override { biasE.clear(); }

  vin_Int8Image biasE;
};

class vin_TanhInt8Layer : public vin_Int8ElementLayer {
  EBS_CLASS(vin_TanhInt8Layer, vin_Int8Net);

 public:
  EBS_ASSIGNS_THROUGH(vin_Int8Net);

  vin_TanhInt8Layer() = default;

  void fwdMap(const vin_Offset& fOff, const vin_Offset& rOff, const vin_Int8Image& fImg,
              vin_Int8Image& rImg, ebs_ObjectStack& stack) const override;
  using vin_Int8Net::fwdMap;
};

// q clamped to the codes of -1 and 1 at the input's exponent, 2^-e_f. At an exponent above 0
// 1 has no code and the clamp is to 0.
class vin_ClinActInt8Layer : public vin_Int8ElementLayer {
  EBS_CLASS(vin_ClinActInt8Layer, vin_Int8Net);

 public:
  EBS_ASSIGNS_THROUGH(vin_Int8Net);

  vin_ClinActInt8Layer() = default;

  void fwdMap(const vin_Offset& fOff, const vin_Offset& rOff, const vin_Int8Image& fImg,
              vin_Int8Image& rImg, ebs_ObjectStack& stack) const override;
  using vin_Int8Net::fwdMap;
};

class vin_RlinActInt8Layer : public vin_Int8ElementLayer {
  EBS_CLASS(vin_RlinActInt8Layer, vin_Int8Net);

 public:
  EBS_ASSIGNS_THROUGH(vin_Int8Net);

  vin_RlinActInt8Layer() = default;

  void fwdMap(const vin_Offset& fOff, const vin_Offset& rOff, const vin_Int8Image& fImg,
              vin_Int8Image& rImg, ebs_ObjectStack& stack) const override;
  using vin_Int8Net::fwdMap;
};

// Each bundle times k = round(2^(23 + e_f) / sqrt(ground + 2^(2 e_f) sum q^2)), shifted right by
// 16 with rounding: the float normalisation in units of 2^-7. A bundle whose norm is 0 (all
// values 0 and ground 0) stays 0.
class vin_BundledNormInt8Layer : public vin_Int8Net {
  EBS_CLASS(vin_BundledNormInt8Layer, vin_Int8Net);

 public:
  EBS_ASSIGNS_THROUGH(vin_Int8Net);

  vin_BundledNormInt8Layer() = default;

  const vin_ImageSize& fArea() const override { return geometryE.rArea; }
  const vin_ImageSize& rArea() const override { return geometryE.rArea; }
  void fwdMap(const vin_Offset& fOff, const vin_Offset& rOff, const vin_Int8Image& fImg,
              vin_Int8Image& rImg, ebs_ObjectStack& stack) const override;
  using vin_Int8Net::fwdMap;

  vin_BundleRows geometryE;
  float groundE = 0.01f;
};

class vin_BundledMaxPoolInt8Layer : public vin_Int8Net {
  EBS_CLASS(vin_BundledMaxPoolInt8Layer, vin_Int8Net);

 public:
  EBS_ASSIGNS_THROUGH(vin_Int8Net);

  vin_BundledMaxPoolInt8Layer() = default;

  const vin_ImageSize& fArea() const override { return fAreaE; }
  const vin_ImageSize& rArea() const override { return rAreaE; }
  void fwdMap(const vin_Offset& fOff, const vin_Offset& rOff, const vin_Int8Image& fImg,
              vin_Int8Image& rImg, ebs_ObjectStack& stack) const override;
  using vin_Int8Net::fwdMap;

  vin_MaxPoolGeometry geometryE;
  vin_ImageSize fAreaE;
  vin_ImageSize rAreaE;
};

}  // namespace pictor
