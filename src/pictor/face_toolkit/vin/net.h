// The networks of the toolkit's own inference engine. A network maps a front image ("f", its
// input) to a result image ("r", its output) and is itself a layer; a stack chains layers.
//
// Float networks compute in float. 8-bit networks compute with vin_Int8Image values, q x 2^exp,
// and exact 32-bit sums; their passes borrow scratch images from the caller's ebs_ObjectStack, so
// that repeated passes with one stack allocate nothing after the first. A float network converts
// itself to an equivalent 8-bit one.
//
// The forward pass reads the front area from fOff of the front image and writes the result area
// into the result image from rOff, which the caller has sized; it never resizes it. A pass throws
// ert_Error, before it writes anything, when a layer's weights do not fit its geometry or its reads
// or writes would leave the images.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/ets/linear/maps.h"
#include "pictor/face_toolkit/vin/image.h"

namespace pictor {

class ebs_ObjectStack;

class vin_Net : public ets_VectorMap {
  EBS_CLASS(vin_Net, ets_VectorMap);

 public:
  EBS_ASSIGNS_THROUGH(ets_VectorMap);

  vin_Net() = default;

  // Runs the network on a vector of fArea() values, into rArea() values in row order.
  const ets_VectorMap& map(const ets_FloatVec& in, ets_FloatVec& out) const override;

  // The size the network reads and the size it writes.
  virtual const vin_ImageSize& fArea() const = 0;
  virtual const vin_ImageSize& rArea() const = 0;

  // The first result value of a pass from (0, 0).
  virtual float activity(const vin_Image& fImg) const;

  virtual void fwdMap(const vin_Offset& fOff, const vin_Offset& rOff, const vin_Image& fImg,
                      vin_Image& rImg) const = 0;
  void fwdMap(const vin_Image& fImg, vin_Image& rImg) const { fwdMap({}, {}, fImg, rImg); }

  // The smallest and largest trained value, and whether one is NaN; 0, 0 and false for a layer
  // without trained values.
  virtual float minParameter() const { return 0; }
  virtual float maxParameter() const { return 0; }
  virtual bool hasNaN() const { return false; }

  // A new equivalent 8-bit network; throws for a layer that has no 8-bit form.
  virtual ebs_ObjectRef convertToInt8() const;
};

// Text reads "layer arr = " and an object array, or the layers' references one after the other.
class vin_NetStack : public vin_Net {
  EBS_CLASS(vin_NetStack, vin_Net);

 public:
  vin_NetStack() = default;

  // The first layer's front area and the last layer's result area; a stack without layers has
  // the empty size.
  const vin_ImageSize& fArea() const override;
  const vin_ImageSize& rArea() const override;

  // Each layer from the previous one's result, the first from fOff and the last into rOff.
  void fwdMap(const vin_Offset& fOff, const vin_Offset& rOff, const vin_Image& fImg,
              vin_Image& rImg) const override;
  using vin_Net::fwdMap;

  float minParameter() const override;
  float maxParameter() const override;
  bool hasNaN() const override;

  // A vin_Int8NetStack of the layers' conversions.
  ebs_ObjectRef convertToInt8() const override;

  void clear() override { layersE.clear(); }
  void resolveFileRefs() override { layersE.resolveFileRefs(); }

  int32_t layerCount() const { return layersE.size(); }
  // Layer i; throws when the element holds no float network.
  const vin_Net& layer(int32_t index) const { return layersE.object<vin_Net>(index); }
  void appendLayer(const vin_Net& layer) { layersE.append(layer); }

 private:
  void writeBody(esm_OutStream& out) const;
  void readBody(esm_InStream& in);

  ebs_ObjectArr layersE;
};

class vin_Int8Net : public ebs_Object {
  EBS_INTERFACE_CLASS(vin_Int8Net, ebs_Object);

 public:
  vin_Int8Net() = default;

  virtual const vin_ImageSize& fArea() const = 0;
  virtual const vin_ImageSize& rArea() const = 0;

  // Sets rImg's exponent to the layer's result exponent. Scratch objects taken from the stack are
  // given back, also when the pass throws.
  virtual void fwdMap(const vin_Offset& fOff, const vin_Offset& rOff, const vin_Int8Image& fImg,
                      vin_Int8Image& rImg, ebs_ObjectStack& stack) const;
  void fwdMap(const vin_Int8Image& fImg, vin_Int8Image& rImg, ebs_ObjectStack& stack) const {
    fwdMap({}, {}, fImg, rImg, stack);
  }

  // The first result value of a pass from (0, 0), as a real number: with a fresh scratch stack,
  // or borrowing from the caller's.
  float activity(const vin_Int8Image& fImg) const;
  float activity(const vin_Int8Image& fImg, ebs_ObjectStack& stack) const;
};

class vin_Int8NetStack : public vin_Int8Net {
  EBS_CLASS(vin_Int8NetStack, vin_Int8Net);

 public:
  EBS_ASSIGNS_THROUGH(vin_Int8Net);

  vin_Int8NetStack() = default;

  // Both throw "network is empty" for a stack without layers.
  const vin_ImageSize& fArea() const override;
  const vin_ImageSize& rArea() const override;

  void fwdMap(const vin_Offset& fOff, const vin_Offset& rOff, const vin_Int8Image& fImg,
              vin_Int8Image& rImg, ebs_ObjectStack& stack) const override;
  using vin_Int8Net::fwdMap;

  void clear() override { layersE.clear(); }
  void resolveFileRefs() override { layersE.resolveFileRefs(); }

  int32_t layerCount() const { return layersE.size(); }
  const vin_Int8Net& layer(int32_t index) const { return layersE.object<vin_Int8Net>(index); }
  void appendLayer(const vin_Int8Net& layer) { layersE.append(layer); }
  void appendLayer(const ebs_ObjectRef& layer) { layersE.append(layer); }

 private:
  ebs_ObjectArr layersE;
};

}  // namespace pictor
