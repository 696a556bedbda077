// The 8-bit twins of the weight layers (conv_layers.h). They share the float layers' geometry;
// int8 values are multiplied into exact 32-bit sums, and each sum comes back to 8 bits by a
// rounding right shift: with weight image w, q_out x 2^(r exp) approximates the real sum, the
// shift being r exp - front exp - w.exp. One dot product serves every patch length, sixteen values
// at a time where the compiler can, with the same sums, so the layers keep no fast-path flag.
//
// Unlike the float full layer, which reads an f area window row by row, the 8-bit full layer reads
// f area.w x f area.h values in memory order from fOff, across row ends; the two agree when the
// f area is as wide as the input.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/vin/geometry.h"
#include "pictor/face_toolkit/vin/net.h"

namespace pictor {

// The sum rounded half up and shifted right by `shift`, saturated to [-128, 127]. A negative
// shift multiplies by 2^-shift.
int8_t vin_requantise(int32_t sum, int32_t shift);

// The shift that brings a sum of front x weight codes to the result exponent, r exp - front exp -
// weight exp; stored exponents may be anything, so it is taken in 64 bits and bounded.
int32_t vin_requantShift(int32_t rExp, int32_t fExp, int32_t wExp);

// The exact sum of products, wrapping modulo 2^32 as 32-bit sums do.
int32_t vin_int8Dot(const int8_t* left, const int8_t* right, int64_t count);

// What the two 8-bit convolutions share.
template <class Geometry>
class vin_TmplConvInt8Layer : public vin_Int8Net {
 public:
  const vin_ImageSize& fArea() const override { return fAreaE; }
  const vin_ImageSize& rArea() const override { return rAreaE; }
  void clear() override { weightsE.clear(); }

  int32_t rExpE = -6;
  Geometry geometryE;
  vin_ImageSize fAreaE;
  vin_ImageSize rAreaE;
  vin_Int8ImageArr weightsE;  // each kernel with its own exponent

 protected:
  vin_TmplConvInt8Layer() = default;
};

class vin_BundledConvInt8Layer : public vin_TmplConvInt8Layer<vin_ConvGeometry> {
  EBS_CLASS(vin_BundledConvInt8Layer, vin_Int8Net);

 public:
  EBS_ASSIGNS_THROUGH(vin_Int8Net);

  vin_BundledConvInt8Layer() = default;

  void fwdMap(const vin_Offset& fOff, const vin_Offset& rOff, const vin_Int8Image& fImg,
              vin_Int8Image& rImg, ebs_ObjectStack& stack) const override;
  using vin_Int8Net::fwdMap;
};

// Its conv step is (0, 0) unless the file says otherwise.
class vin_BundledConvPoolInt8Layer : public vin_TmplConvInt8Layer<vin_ConvPoolGeometry> {
  EBS_CLASS(vin_BundledConvPoolInt8Layer, vin_Int8Net);

 public:
  EBS_ASSIGNS_THROUGH(vin_Int8Net);

  vin_BundledConvPoolInt8Layer() { geometryE.convStep = {0, 0}; }

  // Each window keeps the largest raw sum per kernel and requantises it.
  void fwdMap(const vin_Offset& fOff, const vin_Offset& rOff, const vin_Int8Image& fImg,
              vin_Int8Image& rImg, ebs_ObjectStack& stack) const override;
  using vin_Int8Net::fwdMap;

  int32_t fBundle() const { return geometryE.fBundle; }
  int32_t rBundle() const { return geometryE.rBundle; }
};

class vin_FullInt8Layer : public vin_Int8Net {
  EBS_CLASS(vin_FullInt8Layer, vin_Int8Net);

 public:
  EBS_ASSIGNS_THROUGH(vin_Int8Net);

  vin_FullInt8Layer() = default;

  const vin_ImageSize& fArea() const override { return fAreaE; }
  const vin_ImageSize& rArea() const override { return rAreaE; }
  void fwdMap(const vin_Offset& fOff, const vin_Offset& rOff, const vin_Int8Image& fImg,
              vin_Int8Image& rImg, ebs_ObjectStack& stack) const override;
  using vin_Int8Net::fwdMap;
  void clear() override { weightsE.clear(); }

  int32_t rExpE = -6;
  vin_ImageSize fAreaE;
  vin_ImageSize rAreaE;
  vin_Int8ImageArr weightsE;  // one per output value, each of f area.w x f area.h values
};

}  // namespace pictor
