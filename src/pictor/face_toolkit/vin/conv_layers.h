// The float layers with trained weights: the bundled convolution, the convolution with built-in
// max pooling and the fully connected layer. They have no bias and no activation; those are layers
// of their own (activation_layers.h). Each converts itself to its 8-bit twin
// (int8_conv_layers.h), every kernel getting its own exponent.
//
// The fields "f area" and "r area" are what fArea() and rArea() report; the layers do not derive
// them from the geometry.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/vin/geometry.h"
#include "pictor/face_toolkit/vin/net.h"

namespace pictor {

// What the two float convolutions share: their geometry, areas, kernels and the result exponent
// that they give their 8-bit twins.
template <class Geometry>
class vin_TmplConvLayer : public vin_Net {
 public:
  const vin_ImageSize& fArea() const override { return fAreaE; }
  const vin_ImageSize& rArea() const override { return rAreaE; }
  float minParameter() const override { return weightsE.min(); }
  float maxParameter() const override { return weightsE.max(); }
  bool hasNaN() const override { return weightsE.hasNaN(); }
  void clear() override { weightsE.clear(); }

  Geometry geometryE;
  vin_ImageSize fAreaE;
  vin_ImageSize rAreaE;
  vin_ImageArr weightsE;  // r bundle kernels of (kernel width x f bundle) x kernel height
  int32_t rExpE = -6;     // the result exponent of the 8-bit twin

 protected:
  vin_TmplConvLayer() = default;

  // The twin with the same geometry and areas, every kernel with its own exponent.
  template <class Twin>
  ebs_ObjectRef convertTo() const {
    ebs_ObjectRef converted;
    auto& twin = converted.create<Twin>();
    twin.rExpE = rExpE;
    twin.geometryE = geometryE;
    twin.fAreaE = fArea();
    twin.rAreaE = rArea();
    weightsE.toInt8Arr(twin.weightsE);
    return converted;
  }
};

// Output pixel (c, i) of r bundle channels holds, for each kernel j, the dot product of kernel j
// with the taps at input pixel (c step.x, i step.y) from fOff.
class vin_BundledConvLayer : public vin_TmplConvLayer<vin_ConvGeometry> {
  EBS_CLASS(vin_BundledConvLayer, vin_Net);

 public:
  vin_BundledConvLayer() = default;

  void fwdMap(const vin_Offset& fOff, const vin_Offset& rOff, const vin_Image& fImg,
              vin_Image& rImg) const override;
  using vin_Net::fwdMap;
  ebs_ObjectRef convertToInt8() const override;
};

// Output pixel (window, i) holds, per kernel, the largest of its pool size convolutions.
class vin_BundledConvPoolFwdLayer : public vin_TmplConvLayer<vin_ConvPoolGeometry> {
  EBS_CLASS(vin_BundledConvPoolFwdLayer, vin_Net);

 public:
  vin_BundledConvPoolFwdLayer() = default;

  void fwdMap(const vin_Offset& fOff, const vin_Offset& rOff, const vin_Image& fImg,
              vin_Image& rImg) const override;
  using vin_Net::fwdMap;
  ebs_ObjectRef convertToInt8() const override;
};

// Output value b, in row order of the r area, is the correlation of weight image b with the input
// block of its size at fOff, row sums added in double.
class vin_FullLayer : public vin_Net {
  EBS_CLASS(vin_FullLayer, vin_Net);

 public:
  vin_FullLayer() = default;

  const vin_ImageSize& fArea() const override { return fAreaE; }
  const vin_ImageSize& rArea() const override { return rAreaE; }
  void fwdMap(const vin_Offset& fOff, const vin_Offset& rOff, const vin_Image& fImg,
              vin_Image& rImg) const override;
  using vin_Net::fwdMap;
  float minParameter() const override { return weightsE.min(); }
  float maxParameter() const override { return weightsE.max(); }
  bool hasNaN() const override { return weightsE.hasNaN(); }
  ebs_ObjectRef convertToInt8() const override;
  // Drops the training gradients; the weights stay.
  void clear() override { gradientsE.clear(); }

  vin_ImageSize fAreaE;
  vin_ImageSize rAreaE;
  vin_ImageArr weightsE;
  vin_ImageArr gradientsE;  // kept for training; the pass does not use them
  int32_t rExpE = -6;
};

}  // namespace pictor
