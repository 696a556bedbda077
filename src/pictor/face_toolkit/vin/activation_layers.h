// The float layers without convolution weights: element-wise activations, the per-pixel bundle
// normalisation and per-channel max pooling. With the weight layers (conv_layers.h) they are the
// building blocks of a vin_NetStack. All but the logistic layer convert to an 8-bit twin
// (int8_activation_layers.h).
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/vin/geometry.h"
#include "pictor/face_toolkit/vin/net.h"

namespace pictor {

// tanh(x) as the toolkit's networks evaluate it: (e - 1/e) / (e + 1/e), e = exp(x), in double.
// Beyond |x| = 20 the quotient is +-1 in double; there it is returned as such, where e would
// overflow into inf / inf.
double vin_tanh(double x);

// The element-wise layers transform the r area block value by value; front and result area are
// the r area. The biased ones add bias(j, i), by the bias image's own width, first.
class vin_ElementLayer : public vin_Net {
 public:
  const vin_ImageSize& fArea() const override { return rAreaE; }
  const vin_ImageSize& rArea() const override { return rAreaE; }

  vin_ImageSize rAreaE;

 protected:
  vin_ElementLayer() = default;

  template <class Function>
  void mapValues(const vin_Offset& fOff, const vin_Offset& rOff, const vin_Image& fImg,
                 vin_Image& rImg, Function f) const {
    vin_checkBlock(vin_PassCheck(*this, false), rAreaE, fOff, rOff, fImg, rImg);
    vin_mapBlock(rAreaE, fOff, rOff, fImg, rImg, [&f](float x, int32_t, int32_t) { return f(x); });
  }

  template <class Function>
  void mapBiased(const vin_Offset& fOff, const vin_Offset& rOff, const vin_Image& fImg,
                 vin_Image& rImg, const vin_Image& bias, Function f) const {
    const vin_PassCheck check(*this, false);
    vin_checkBlock(check, rAreaE, fOff, rOff, fImg, rImg);
    vin_checkBias(check, rAreaE, bias);
    vin_mapBlock(rAreaE, fOff, rOff, fImg, rImg,
                 [&](float x, int32_t j, int32_t i) { return f(x + bias.at(j, i)); });
  }
};

// The toolkit's fast logistic function of x + bias. It has no 8-bit twin.
class vin_BiasedFermiLayer : public vin_ElementLayer {
  EBS_CLASS(vin_BiasedFermiLayer, vin_Net);

 public:
  vin_BiasedFermiLayer() = default;

  void fwdMap(const vin_Offset& fOff, const vin_Offset& rOff, const vin_Image& fImg,
              vin_Image& rImg) const override;
  using vin_Net::fwdMap;
  float minParameter() const override { return biasE.min(); }
  float maxParameter() const override { return biasE.max(); }
  bool hasNaN() const override { return biasE.hasNaN(); }
  void clear() override { biasE.clear(); }

  vin_Image biasE;
};

// tanh(x + bias). `clear` keeps the bias.
class vin_BiasedTanhLayer : public vin_ElementLayer {
  EBS_CLASS(vin_BiasedTanhLayer, vin_Net);

 public:
  vin_BiasedTanhLayer() = default;

  void fwdMap(const vin_Offset& fOff, const vin_Offset& rOff, const vin_Image& fImg,
              vin_Image& rImg) const override;
  using vin_Net::fwdMap;
  float minParameter() const override { return biasE.min(); }
  float maxParameter() const override { return biasE.max(); }
  bool hasNaN() const override { return biasE.hasNaN(); }
  ebs_ObjectRef convertToInt8() const override;

  vin_Image biasE;
};

class vin_TanhLayer : public vin_ElementLayer {
  EBS_CLASS(vin_TanhLayer, vin_Net);

 public:
  vin_TanhLayer() = default;

  void fwdMap(const vin_Offset& fOff, const vin_Offset& rOff, const vin_Image& fImg,
              vin_Image& rImg) const override;
  using vin_Net::fwdMap;
  ebs_ObjectRef convertToInt8() const override;
};

// x clipped to [-1, 1]; NaN stays NaN.
class vin_ClinActLayer : public vin_ElementLayer {
  EBS_CLASS(vin_ClinActLayer, vin_Net);

 public:
  vin_ClinActLayer() = default;

  void fwdMap(const vin_Offset& fOff, const vin_Offset& rOff, const vin_Image& fImg,
              vin_Image& rImg) const override;
  using vin_Net::fwdMap;
  ebs_ObjectRef convertToInt8() const override;
};

// 0 for x < 0, else x: -0 and NaN stay.
class vin_RlinActLayer : public vin_ElementLayer {
  EBS_CLASS(vin_RlinActLayer, vin_Net);

 public:
  vin_RlinActLayer() = default;

  void fwdMap(const vin_Offset& fOff, const vin_Offset& rOff, const vin_Image& fImg,
              vin_Image& rImg) const override;
  using vin_Net::fwdMap;
  ebs_ObjectRef convertToInt8() const override;
};

// Scales each pixel's channel vector v to v / sqrt(|v|^2 + ground); the ground keeps weak pixels
// from being blown up. A zero vector with ground 0 gives NaN.
class vin_BundledNormLayer : public vin_Net {
  EBS_CLASS(vin_BundledNormLayer, vin_Net);

 public:
  vin_BundledNormLayer() = default;

  const vin_ImageSize& fArea() const override { return geometryE.rArea; }
  const vin_ImageSize& rArea() const override { return geometryE.rArea; }
  void fwdMap(const vin_Offset& fOff, const vin_Offset& rOff, const vin_Image& fImg,
              vin_Image& rImg) const override;
  using vin_Net::fwdMap;
  ebs_ObjectRef convertToInt8() const override;

  vin_BundleRows geometryE;
  float groundE = 0.01f;
};

// The largest value of each channel over each window.
class vin_BundledMaxPoolLayer : public vin_Net {
  EBS_CLASS(vin_BundledMaxPoolLayer, vin_Net);

 public:
  vin_BundledMaxPoolLayer() = default;

  const vin_ImageSize& fArea() const override { return fAreaE; }
  const vin_ImageSize& rArea() const override { return rAreaE; }
  void fwdMap(const vin_Offset& fOff, const vin_Offset& rOff, const vin_Image& fImg,
              vin_Image& rImg) const override;
  using vin_Net::fwdMap;
  ebs_ObjectRef convertToInt8() const override;

  vin_MaxPoolGeometry geometryE;
  vin_ImageSize fAreaE;
  vin_ImageSize rAreaE;
};

}  // namespace pictor
