#include "pictor/face_toolkit/vfr/quality_filter.h"

#include <algorithm>
#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egc/fft2d.h"
#include "pictor/face_toolkit/egp/alignment.h"
#include "pictor/face_toolkit/ets/geometry/polygons.h"
#include "pictor/face_toolkit/vfr/face_alignment.h"

namespace pictor {

EBS_DEFINE_CLASS(vfr_QualityFilter);

namespace {

// The labels of the band mask.
constexpr uint8_t kLowBand = 0;
constexpr uint8_t kMiddleBand = 1;
constexpr uint8_t kOtherBand = 2;

// Grey levels that occur more often than this count towards the grey-level bits.
constexpr int32_t kGreyLevelMinCount = 10;

int32_t bitLength(int32_t value) {
  int32_t bits = 0;
  for (; value > 0; value >>= 1) ++bits;
  return bits;
}

// The pixels of the picture inside the polygon, in row order.
template <class Visit>
void forEachInside(const eim_ByteImage& picture, const ets_FloatPolygon& polygon, Visit visit) {
  const ets_FloatRect box = polygon.boundingBox();
  const int32_t x1 = std::max(0, static_cast<int32_t>(std::floor(box.x1())));
  const int32_t y1 = std::max(0, static_cast<int32_t>(std::floor(box.y1())));
  const int32_t x2 = std::min(picture.width() - 1, static_cast<int32_t>(std::ceil(box.x2())));
  const int32_t y2 = std::min(picture.height() - 1, static_cast<int32_t>(std::ceil(box.y2())));
  for (int32_t y = y1; y <= y2; ++y) {
    for (int32_t x = x1; x <= x2; ++x) {
      if (polygon.contains(static_cast<float>(x), static_cast<float>(y))) visit(x, y);
    }
  }
}

// The pixels of the 3 x 3 block around the point that lie in the picture. A landmark on the
// border, or one the alignment puts outside the frame, would otherwise read past the picture's
// rows; its block then counts only the pixels that exist.
template <class Visit>
void forEachAround(const eim_ByteImage& picture, const ets_Float3DVec& point, Visit visit) {
  const auto cx = static_cast<int32_t>(point.x);
  const auto cy = static_cast<int32_t>(point.y);
  for (int32_t j = -1; j <= 1; ++j) {
    for (int32_t i = -1; i <= 1; ++i) {
      const int32_t x = cx + i;
      const int32_t y = cy + j;
      if (x >= 0 && y >= 0 && x < picture.width() && y < picture.height()) visit(x, y);
    }
  }
}

ets_FloatPolygon polygonOf(const egp_SpatialGraph& graph) {
  ets_FloatPolygon polygon;
  const ets_Float2DVecArr points = graph.positionArr();
  for (const ets_Float2DVec& point : points) polygon.append(point);
  return polygon;
}

}  // namespace

void vfr_QualityFilter::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("ref graph =\t\t\t\t", &Self::refGraphE);
  s.field("scale factor =\t\t\t\t", &Self::scaleFactorE);
  s.field("work width =\t\t\t\t", &Self::workWidthE);
  s.field("low frequency band =\t\t", &Self::lowFrequencyBandE);
  s.field("middle frequency band =\t", &Self::middleFrequencyBandE);
  s.field("high frequency band =\t\t", &Self::highFrequencyBandE);
  s.field("saturation range =\t\t\t", &Self::saturationRangeE);
  s.field("feature node on/off =\t\t", &Self::featureNodeOnOffE);
  s.field("saturation intensity threshold = ", &Self::saturationIntensityThresholdE);
  s.field("saturation area threshold = ", &Self::saturationAreaThresholdE);
  s.field("output further info = ", &Self::outputFurtherInfoE);
}

void vfr_QualityFilter::resolveFileRefs() {
  if (!refGraphE.empty()) refGraphE->resolveFileRefs();
}

// Samples strictly between two radii belong to a band; those on a boundary to the other sum.
void vfr_QualityFilter::buildBandMask() const {
  bandMaskE.size(workWidthE, workWidthE);
  const int32_t centre = workWidthE / 2;
  for (int32_t y = 0; y < workWidthE; ++y) {
    for (int32_t x = 0; x < workWidthE; ++x) {
      const auto r = static_cast<float>(std::sqrt(double{1.0} * (x - centre) * (x - centre) +
                                                  double{1.0} * (y - centre) * (y - centre)));
      uint8_t label = kOtherBand;
      if (r > lowFrequencyBandE && r < middleFrequencyBandE) {
        label = kLowBand;
      } else if (r > middleFrequencyBandE && r < highFrequencyBandE) {
        label = kMiddleBand;
      }
      bandMaskE.at(x, y) = label;
    }
  }
  bandMaskBuiltE = true;
}

void vfr_QualityFilter::inProcess() const {
  const epi_CommonDCR& carrier = inputDCR();
  const auto& picture = ebs_checkedCast<eim_ByteImage>(carrier.item(epi_MAIN_BYTE_IMAGE));
  const egp_SpatialGraph& landmarks = carrier.spatialGraph(epi_MAIN_SPATIAL_GRAPH);
  // New bands, set or read, wait for a reset, but a mask of another size would be read past its
  // end.
  if (!bandMaskBuiltE || bandMaskE.width() != workWidthE) buildBandMask();
  resultsE = vfr_FaceQuality();
  vfr_FaceQuality& q = resultsE;

  // The grey levels of the face in the picture.
  const ets_FloatPolygon pictureFace = polygonOf(landmarks);
  q.histogram.size(256);
  q.histogram.fill(0);
  forEachInside(picture, pictureFace, [&](int32_t x, int32_t y) {
    const int32_t grey = picture.at(x, y);
    ++q.histogram[grey];
    q.faceMin = std::min(q.faceMin, grey);
    q.faceMax = std::max(q.faceMax, grey);
  });
  int32_t frequentLevels = 0;
  for (int32_t level = 0; level < 255; ++level) {
    if (q.histogram[level] > kGreyLevelMinCount) ++frequentLevels;
  }
  q.greyLevelBits = bitLength(frequentLevels);

  // The face normalised onto the enlarged reference.
  egp_SpatialGraph reference = refGraphE.object<egp_SpatialGraph>();
  reference.scale(scaleFactorE, reference.center(), reference);
  vfr_AlignedFace aligned = vfr_alignFace(picture, landmarks, reference, workWidthE, workWidthE);
  normalisedE = std::move(aligned.picture);
  const ets_FloatPolygon face = polygonOf(reference);

  measureContrast(reference);
  const float meanGrey = measureSaturation(face);
  q.dynamicRangeBits = bitLength(q.faceMax - q.faceMin);
  q.contrast = q.contrast / static_cast<float>(q.dynamicRangeBits * q.dynamicRangeBits);
  measureSharpness(face, meanGrey);

  q.overexposed =
      q.saturatedPixels > saturationAreaThresholdE && q.faceMax > saturationIntensityThresholdE;
  q.landmarkNotSaturated.size(reference.nodeCount());
  q.landmarkNotSaturated.fill(1);
  if (q.overexposed) markSaturatedLandmarks(picture, landmarks, reference.nodeCount());
  q.quality = static_cast<float>(double{q.sharpness} * 100 / q.contrast);

  // The shared alignment bends the reference onto the face every time; it is kept only when
  // asked for, and nothing else reads it.
  if (outputFurtherInfoE) {
    q.warpedRefGraph = aligned.graph;
    buildSaturationMask(carrier, picture, pictureFace);
  }
}

// Leaves the variance in `contrast`, to be divided by the range bits.
void vfr_QualityFilter::measureContrast(const egp_SpatialGraph& reference) const {
  double sum = 0;
  double squares = 0;
  int32_t count = 0;
  for (int32_t k = 0; k < reference.nodeCount(); ++k) {
    if (k >= featureNodeOnOffE.size() || featureNodeOnOffE[k] != 1) continue;
    forEachAround(normalisedE, reference.node(k).posE, [&](int32_t x, int32_t y) {
      const double grey = normalisedE.at(x, y);
      sum += grey;
      squares += grey * grey;
      ++count;
    });
  }
  const double mean = sum / count;
  resultsE.greyMean = static_cast<float>(mean);
  resultsE.contrast = static_cast<float>(squares / count - mean * mean);
}

// Counts the saturated pixels of the normalised face and returns its mean grey value.
float vfr_QualityFilter::measureSaturation(const ets_FloatPolygon& face) const {
  const int32_t saturated = resultsE.faceMax - saturationRangeE;
  double sum = 0;
  int32_t count = 0;
  forEachInside(normalisedE, face, [&](int32_t x, int32_t y) {
    const int32_t grey = normalisedE.at(x, y);
    if (grey >= saturated) ++resultsE.saturatedPixels;
    sum += grey;
    ++count;
  });
  return static_cast<float>(sum / count);
}

void vfr_QualityFilter::measureSharpness(const ets_FloatPolygon& face, float meanGrey) const {
  eim_FloatImage centred;
  centred.size(workWidthE, workWidthE);
  centred.fill(0);
  forEachInside(normalisedE, face, [&](int32_t x, int32_t y) {
    centred.at(x, y) = static_cast<float>(normalisedE.at(x, y)) - meanGrey;
  });
  egc_FFT2D fft;
  fft.width(workWidthE);
  eim_ComplexImage spectrum;
  fft.forward(centred, spectrum);
  double bands[3] = {0, 0, 0};
  for (int32_t y = 0; y < workWidthE; ++y) {
    for (int32_t x = 0; x < workWidthE; ++x) {
      const ebs_Complex& sample = spectrum.at(x, y);
      bands[bandMaskE.at(x, y)] +=
          std::sqrt(double{sample.re} * sample.re + double{sample.im} * sample.im);
    }
  }
  resultsE.sharpness =
      static_cast<float>(bands[kMiddleBand] / (bands[kOtherBand] + bands[kLowBand]));
}

void vfr_QualityFilter::markSaturatedLandmarks(const eim_ByteImage& picture,
                                               const egp_SpatialGraph& landmarks,
                                               int32_t references) const {
  const int32_t saturated = resultsE.faceMax - saturationRangeE;
  // The array has an entry per node of the reference: landmarks beyond those would be marked past
  // its end, so they are left out.
  const int32_t count = std::min(landmarks.nodeCount(), references);
  for (int32_t k = 0; k < count; ++k) {
    forEachAround(picture, landmarks.node(k).posE, [&](int32_t x, int32_t y) {
      if (picture.at(x, y) > saturated) resultsE.landmarkNotSaturated[k] = 0;
    });
  }
}

void vfr_QualityFilter::buildSaturationMask(const epi_CommonDCR& carrier,
                                            const eim_ByteImage& picture,
                                            const ets_FloatPolygon& face) const {
  eim_ByteImage& mask = resultsE.saturationMask;
  mask.size(picture.width(), picture.height());
  mask.fill(1);
  if (!resultsE.overexposed) return;
  const ets_FloatRect box = carrier.boundingBox();
  const int32_t saturated = resultsE.faceMax - saturationRangeE;
  forEachInside(picture, face, [&](int32_t x, int32_t y) {
    const auto fx = static_cast<float>(x);
    const auto fy = static_cast<float>(y);
    if (fx < box.x1() || fy < box.y1() || fx >= box.x2() || fy >= box.y2()) return;
    mask.at(x, y) = picture.at(x, y) <= saturated ? 1 : 0;
  });
}

}  // namespace pictor
