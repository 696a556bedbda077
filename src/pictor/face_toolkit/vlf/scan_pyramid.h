// The scale series of the whole-image detectors: an octave image halved or doubled by powers of
// two, a work image resampled from it for each scale (between 1 and 2 octave pixels per work
// pixel) inside a synthetic border, and the work image's integral images, whole or as a band of
// rows that moves down as the scan proceeds.
#pragma once

#include <cstdint>
#include <string>
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/ert/arr.h"
#include "pictor/face_toolkit/vlf/patch.h"

namespace pictor {

struct vlf_ScanParams {
  int32_t windowWidth = 0;
  int32_t windowHeight = 0;
  float scaleStep = 1.25f;    // more than 1
  int32_t borderWidth = 0;    // columns left and right of the inner image
  int32_t borderHeight = 0;   // rows above and below it; at most 31
  float borderSoftening = 0;  // 0: a flat grey border
  bool useBorderInEffMaxScale = false;
  int32_t sectionHeight = 0;   // 0: whole integral images; else rows covered at once, at least H
  float minScale = 1;          // more than 0
  float maxScale = -1;         // negative: no limit
  bool boundedByImage = true;  // false: only max scale ends the series
  // false: a scale below 1 resamples the base image itself, without doubling it first.
  bool enlargeByDoubling = true;
};

class vlf_ScanPyramid {
 public:
  // `owner` names the detector in error texts, such as "vlf_ChannelDetector". Throws for a scale
  // step of 1 or less and a min scale of 0 or less, which would never end the series.
  void start(const eim_ByteImage& base, const vlf_ScanParams& params, const char* owner);
  // Builds the next scale's work image; false when the series has ended.
  bool nextScale();

  float scale() const { return scaleE; }
  float largestScale() const { return largestScaleE; }
  int32_t octave() const { return octaveE; }
  const eim_ByteImage& octaveImage() const { return octaveImageE; }
  const eim_ByteImage& workImage() const { return workE; }

  // Makes the integral images cover work rows [y0, y0 + count).
  void requestRows(int32_t y0, int32_t count);
  int32_t firstRow() const { return firstRowE; }

  // The window at (x, y) of the work image; its rows must be covered.
  vlf_Patch window(int32_t x, int32_t y) const;

 private:
  void build();
  void createWorkImage();
  void createSectionIntImages();
  void integrateRows(int32_t from, int32_t to);  // work rows, into entries from + 1 - firstRowE
  void halve();
  void enlarge();

  vlf_ScanParams paramsE;
  std::string ownerE;
  eim_ByteImage octaveImageE;
  int32_t octaveE = 0;
  float scaleE = 0;
  float largestScaleE = 0;
  eim_ByteImage workE;
  ert_TmplArr<uint16_t> lineE;
  ert_TmplArr<int32_t> sumE;  // (covered rows + 1) x (work width + 1)
  ert_TmplArr<int32_t> squaresE;
  int32_t coveredE = 0;  // rows covered
  int32_t firstRowE = 0;
};

}  // namespace pictor
