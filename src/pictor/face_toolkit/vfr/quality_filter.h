// The face quality filter measures how usable a found face is for recognition: its sharpness (a
// ratio of spectral bands of the face normalised onto a reference graph), its contrast (the grey
// variance around chosen landmarks over the square of the dynamic range's bit length) and
// whether it is overexposed. It keeps the measures as its results and changes nothing in the
// carrier; it has no commands.
//
// Where a 3 x 3 read around a landmark reaches past the picture, only the pixels inside count.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/epi/module.h"

namespace pictor {

// What one run measured. A face without contrast gives non-finite contrast and quality.
struct vfr_FaceQuality {
  float sharpness = 0;           // middle-band energy / (low-band + outer energy)
  float greyMean = 0;            // around the chosen landmarks of the normalised face
  float contrast = 0;            // their grey variance / dynamic-range bits squared
  int32_t dynamicRangeBits = 0;  // bit length of face maximum - face minimum
  int32_t greyLevelBits = 0;     // bit length of the count of levels 0..254 seen more than 10 times
  int32_t faceMin = 255;         // inside the landmark polygon of the picture
  int32_t faceMax = 0;
  int32_t saturatedPixels = 0;  // of the normalised face, at or above face maximum - range
  bool overexposed = false;
  float quality = 0;                // sharpness * 100 / contrast
  ebs_IntArr landmarkNotSaturated;  // per reference node, 1 unless a landmark is saturated
  ebs_IntArr histogram;             // 256 counts of the landmark polygon

  // Only with `outputFurtherInfoE`: the reference bent onto the face in the normalised picture,
  // and a picture-sized mask that is 0 at the saturated pixels of an overexposed face.
  egp_SpatialGraph warpedRefGraph;
  eim_ByteImage saturationMask;
};

class vfr_QualityFilter : public epi_Module {
  EBS_CLASS(vfr_QualityFilter, epi_Module);

 public:
  vfr_QualityFilter() = default;

  void inProcess() const override;
  // The band mask is built anew at the next face. Changed bands, set or read, take effect only
  // then; a changed work width rebuilds it at once.
  void reset() override { bandMaskBuiltE = false; }
  void resolveFileRefs() override;

  const vfr_FaceQuality& results() const { return resultsE; }

  ebs_ObjectRef refGraphE;  // an egp_SpatialGraph that defines the normalised face
  float scaleFactorE = 1.3f;
  int32_t workWidthE = 128;  // a power of two
  // Band radii in spectrum samples.
  int32_t lowFrequencyBandE = 0;
  int32_t middleFrequencyBandE = 20;
  int32_t highFrequencyBandE = 60;
  int32_t saturationRangeE = 10;  // grey levels below the face maximum that count as saturated
  ebs_IntArr featureNodeOnOffE;   // per reference node, 1 to measure contrast there
  int32_t saturationIntensityThresholdE = 200;
  int32_t saturationAreaThresholdE = 20;
  bool outputFurtherInfoE = false;

 private:
  void buildBandMask() const;
  void measureContrast(const egp_SpatialGraph& reference) const;
  float measureSaturation(const ets_FloatPolygon& face) const;
  void measureSharpness(const ets_FloatPolygon& face, float meanGrey) const;
  void markSaturatedLandmarks(const eim_ByteImage& picture, const egp_SpatialGraph& landmarks,
                              int32_t references) const;
  void buildSaturationMask(const epi_CommonDCR& carrier, const eim_ByteImage& picture,
                           const ets_FloatPolygon& face) const;

  mutable vfr_FaceQuality resultsE;
  mutable eim_ByteImage normalisedE;
  mutable eim_ByteImage bandMaskE;
  mutable bool bandMaskBuiltE = false;
};

}  // namespace pictor
