#include "pictor/face_toolkit/vin/conv_layers.h"

#include <algorithm>
#include <cfloat>

#include "pictor/face_toolkit/vin/int8_conv_layers.h"
#include "pictor/face_toolkit/vin/layer_schemas.h"

namespace pictor {

EBS_DEFINE_CLASS(vin_BundledConvLayer);
EBS_DEFINE_CLASS(vin_BundledConvPoolFwdLayer);
EBS_DEFINE_CLASS(vin_FullLayer);

void vin_BundledConvLayer::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  vin_describeConvFields(s);
  s.field("r exp =            ", &Self::rExpE);
}

void vin_BundledConvPoolFwdLayer::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  vin_describeConvPoolFields(s);
  s.field("r exp =            ", &Self::rExpE);
}

void vin_FullLayer::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  vin_describeFullFields(s);
  s.field("grad image arr =   ", &Self::gradientsE);
  s.field("r exp =            ", &Self::rExpE);
}

void vin_BundledConvLayer::fwdMap(const vin_Offset& fOff, const vin_Offset& rOff,
                                  const vin_Image& fImg, vin_Image& rImg) const {
  const vin_ConvGeometry& geometry = geometryE;
  geometry.check(vin_PassCheck(*this, false), weightsE, fOff, rOff, fImg, rImg);
  vin_Image patch;
  geometry.forEachPosition(fOff, rOff, [&](const vin_Offset& in, const vin_Offset& out) {
    geometry.samplePatch(fImg, in, patch);
    float* values = rImg.row(out.y) + out.x;
    for (int32_t j = 0; j < geometry.rBundle; ++j) values[j] = patch.dotProduct(weightsE[j]);
  });
}

void vin_BundledConvPoolFwdLayer::fwdMap(const vin_Offset& fOff, const vin_Offset& rOff,
                                         const vin_Image& fImg, vin_Image& rImg) const {
  const vin_ConvPoolGeometry& geometry = geometryE;
  geometry.check(vin_PassCheck(*this, false), weightsE, fOff, rOff, fImg, rImg);
  vin_Image patch;
  ert_TmplArr<float> maxima(geometry.rBundle);
  geometry.forEachWindow(
      fOff, rOff, [&] { maxima.fill(-FLT_MAX); },
      [&](const vin_Offset& in) {
        fImg.getSubImage(in, geometry.patchSize(), patch);
        for (int32_t m = 0; m < geometry.rBundle; ++m) {
          maxima[m] = std::max(maxima[m], patch.dotProduct(weightsE[m]));
        }
      },
      [&](const vin_Offset& out) {
        std::copy(maxima.begin(), maxima.end(), rImg.row(out.y) + out.x);
      });
}

void vin_FullLayer::fwdMap(const vin_Offset& fOff, const vin_Offset& rOff, const vin_Image& fImg,
                           vin_Image& rImg) const {
  const vin_PassCheck check(*this, false);
  check.nonNegative(rAreaE, "r area");
  check.require(weightsE.size() >= rAreaE.count(), "%s:\n%i weight images, %i needed",
                weightsE.size(), rAreaE.count());
  for (int32_t b = 0; b < rAreaE.count(); ++b) {
    check.inside(fOff.x, fOff.y, weightsE[b].width(), weightsE[b].height(), fImg);
  }
  check.inside(rOff.x, rOff.y, rAreaE.w, rAreaE.h, rImg);
  int32_t b = 0;
  for (int32_t i = 0; i < rAreaE.h; ++i) {
    float* values = rImg.row(rOff.y + i) + rOff.x;
    for (int32_t j = 0; j < rAreaE.w; ++j) values[j] = fImg.correlate(fOff, weightsE[b++]);
  }
}

ebs_ObjectRef vin_BundledConvLayer::convertToInt8() const {
  return convertTo<vin_BundledConvInt8Layer>();
}

ebs_ObjectRef vin_BundledConvPoolFwdLayer::convertToInt8() const {
  return convertTo<vin_BundledConvPoolInt8Layer>();
}

ebs_ObjectRef vin_FullLayer::convertToInt8() const {
  ebs_ObjectRef converted;
  auto& layer = converted.create<vin_FullInt8Layer>();
  layer.rExpE = rExpE;
  layer.fAreaE = fArea();
  layer.rAreaE = rArea();
  weightsE.toInt8Arr(layer.weightsE);
  return converted;
}

}  // namespace pictor
