#include "pictor/face_toolkit/vin/net.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

#include "pictor/face_toolkit/ebs/collections/object_stack.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ets/linear/vectors.h"

namespace pictor {

// ---- vin_Net ----

EBS_DEFINE_ABSTRACT_CLASS(vin_Net);

void vin_Net::describe(ebs_Schema<Self>&) {}

const ets_VectorMap& vin_Net::map(const ets_FloatVec& in, ets_FloatVec& out) const {
  const vin_ImageSize& front = fArea();
  const vin_ImageSize& result = rArea();
  out.size(ert_sizeProduct(result.w, result.h));
  vin_Image frontImage;
  frontImage.refFromVec(front.w, front.h, in);
  vin_Image resultImage(result.w, result.h, 0);
  fwdMap(frontImage, resultImage);
  resultImage.copyToVec(out);
  return *this;
}

float vin_Net::activity(const vin_Image& fImg) const {
  const vin_ImageSize& result = rArea();
  vin_Image resultImage(result.w, result.h, 0);
  fwdMap(fImg, resultImage);
  // A network without output has no first value to read.
  if (resultImage.size() == 0) {
    throw ert_Error("%s:\nnetwork has no output",
                    "float vin_Net::activity( const vin_Image& fImgA ) const");
  }
  return resultImage.data()[0];
}

ebs_ObjectRef vin_Net::convertToInt8() const {
  throw ert_Error("%s:\nfunction is not available in %s",
                  "ebs_ObjectRef vin_Net::convertToInt8() const", className());
}

// ---- vin_NetStack ----

EBS_DEFINE_CLASS(vin_NetStack);

void vin_NetStack::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.custom(&Self::writeBody, &Self::readBody);
  s.copied(&Self::layersE);
}

void vin_NetStack::writeBody(esm_OutStream& out) const {
  out.label("{\n").indent();
  out.field("layer arr = ", layersE);
  out.outdent();
  out.label("}\n");
}

void vin_NetStack::readBody(esm_InStream& in) {
  if (!in.isText()) {
    in >> layersE;
    return;
  }
  in.label("{");
  ebs_ObjectArr layers;
  if (in.match("layer arr")) {
    in.label("=") >> layers;
    if (!in.match("}")) in.parseError("'}' expected");
  } else {
    // The layers' references one after the other; the stack shares the objects read.
    while (!in.match("}")) {
      if (in.eof()) in.parseError("'}' expected");
      ebs_ObjectPtr layer;
      layer.read(in);
      layers.append().share(layer);
    }
  }
  layersE = std::move(layers);
}

namespace {

const vin_ImageSize kNoSize;

}  // namespace

const vin_ImageSize& vin_NetStack::fArea() const {
  return layersE.size() == 0 ? kNoSize : layer(0).fArea();
}

const vin_ImageSize& vin_NetStack::rArea() const {
  return layersE.size() == 0 ? kNoSize : layer(layersE.size() - 1).rArea();
}

void vin_NetStack::fwdMap(const vin_Offset& fOff, const vin_Offset& rOff, const vin_Image& fImg,
                          vin_Image& rImg) const {
  const int32_t count = layersE.size();
  if (count == 0) return;
  if (count == 1) {
    layer(0).fwdMap(fOff, rOff, fImg, rImg);
    return;
  }
  // Each middle layer reads the previous result from its own image, so that it may write the
  // positions that it reads.
  vin_Image previous;
  vin_Image current;
  const auto start = [&current](const vin_Net& net) {
    current.init(net.rArea().w, net.rArea().h, 0);
  };
  start(layer(0));
  layer(0).fwdMap(fOff, {}, fImg, current);
  for (int32_t i = 1; i + 1 < count; ++i) {
    std::swap(previous, current);
    start(layer(i));
    layer(i).fwdMap({}, {}, previous, current);
  }
  layer(count - 1).fwdMap({}, rOff, current, rImg);
}

float vin_NetStack::minParameter() const {
  if (layersE.size() == 0) return 0;
  float least = FLT_MAX;
  for (int32_t i = 0; i < layersE.size(); ++i) least = std::min(least, layer(i).minParameter());
  return least;
}

float vin_NetStack::maxParameter() const {
  if (layersE.size() == 0) return 0;
  float largest = -FLT_MAX;
  for (int32_t i = 0; i < layersE.size(); ++i) largest = std::max(largest, layer(i).maxParameter());
  return largest;
}

bool vin_NetStack::hasNaN() const {
  for (int32_t i = 0; i < layersE.size(); ++i) {
    if (layer(i).hasNaN()) return true;
  }
  return false;
}

ebs_ObjectRef vin_NetStack::convertToInt8() const {
  ebs_ObjectRef converted;
  auto& stack = converted.create<vin_Int8NetStack>();
  for (int32_t i = 0; i < layersE.size(); ++i) stack.appendLayer(layer(i).convertToInt8());
  return converted;
}

// ---- vin_Int8Net ----

EBS_DEFINE_ABSTRACT_CLASS(vin_Int8Net);

void vin_Int8Net::describe(ebs_Schema<Self>&) {}

void vin_Int8Net::fwdMap(const vin_Offset&, const vin_Offset&, const vin_Int8Image&, vin_Int8Image&,
                         ebs_ObjectStack&) const {
  throw ert_Error(
      "%s:Function is not available in %s\n",
      "void vin_Int8Net::fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, const "
      "vin_Int8Image& fImgA, vin_Int8Image& rImgA, ebs_ObjectStack& stackA ) const",
      className());
}

float vin_Int8Net::activity(const vin_Int8Image& fImg) const {
  ebs_ObjectStack stack;
  return activity(fImg, stack);
}

float vin_Int8Net::activity(const vin_Int8Image& fImg, ebs_ObjectStack& stack) const {
  const vin_ImageSize& result = rArea();
  ebs_StackScope scope(stack);
  auto& resultImage = stack.push<vin_Int8Image>();
  resultImage.init(result.w, result.h, 0, 0);
  fwdMap(fImg, resultImage, stack);
  // A network without output has no first value to read.
  if (resultImage.valueCount() == 0) {
    throw ert_Error("%s:\nnetwork has no output",
                    "float vin_Int8Net::activity( const vin_Int8Image& fImgA ) const");
  }
  return static_cast<float>(resultImage[0] * std::ldexp(1.0, resultImage.exp()));
}

// ---- vin_Int8NetStack ----

EBS_DEFINE_CLASS(vin_Int8NetStack);

void vin_Int8NetStack::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field("layer arr = ", &Self::layersE);
}

const vin_ImageSize& vin_Int8NetStack::fArea() const {
  if (layersE.size() == 0) {
    throw ert_Error("%s:\nnetwork is empty",
                    "const vin_ImageSize& vin_Int8NetStack::fArea() const");
  }
  return layer(0).fArea();
}

const vin_ImageSize& vin_Int8NetStack::rArea() const {
  if (layersE.size() == 0) {
    throw ert_Error("%s:\nnetwork is empty",
                    "const vin_ImageSize& vin_Int8NetStack::rArea() const");
  }
  return layer(layersE.size() - 1).rArea();
}

void vin_Int8NetStack::fwdMap(const vin_Offset& fOff, const vin_Offset& rOff,
                              const vin_Int8Image& fImg, vin_Int8Image& rImg,
                              ebs_ObjectStack& stack) const {
  const int32_t count = layersE.size();
  if (count == 0) return;
  if (count == 1) {
    layer(0).fwdMap(fOff, rOff, fImg, rImg, stack);
    return;
  }
  // The scratch images are given back on errors too: the caller's stack is often a way point's
  // pool, which could no longer be reset while they stayed taken.
  ebs_StackScope scope(stack);
  auto* previous = &stack.push<vin_Int8Image>();
  auto* current = &stack.push<vin_Int8Image>();
  current->size(layer(0).rArea());
  layer(0).fwdMap(fOff, {}, fImg, *current, stack);
  // Each middle layer reads the previous result from the other image, so that it may write the
  // positions that it reads. The two images trade places rather than the result being copied
  // over: a layer writes every value of its result area and sets the exponent, so nothing that
  // its result image held before can show.
  for (int32_t i = 1; i + 1 < count; ++i) {
    std::swap(previous, current);
    current->size(layer(i).rArea());
    layer(i).fwdMap({}, {}, *previous, *current, stack);
  }
  layer(count - 1).fwdMap({}, rOff, *current, rImg, stack);
}

}  // namespace pictor
