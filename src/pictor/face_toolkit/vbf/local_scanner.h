// The bit scanner of the landmark detectors: it works at one power-of-two reduction 2^e of an
// image, visits every sub-pixel phase of that reduction in turn, makes the bit image of each phase
// (no resampling, no border) and walks a window over a region given in image pixels.
//
// A scan record follows one landmark's search over several feature stages: its candidate windows,
// their activities and its best window, optionally as an activity-weighted mean.
#pragma once

#include <cstdint>
#include <vector>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/ets/geometry/rects.h"
#include "pictor/face_toolkit/ets/geometry/vectors.h"
#include "pictor/face_toolkit/vbf/bit_image.h"

namespace pictor {

class vbf_LocalScanner : public ebs_Object {
  EBS_CLASS(vbf_LocalScanner, ebs_Object);

 public:
  vbf_LocalScanner() = default;

  // Starts on the first phase of the image, the region being all of it.
  void init(const eim_ByteImage& image, const vbf_BitParam& bitParam) const;
  // Rebuilds the bit image when the parameter differs; always starts.
  void setBitParam(const vbf_BitParam& bitParam) const;
  // The region in image pixels; its bits are those of the reduced image it covers.
  void setRegion(const ets_IntRect& region) const;

  void start() const;
  // Whether the region holds a row of positions. The searches ask before they evaluate the
  // region's first window: in one narrower than the window that would read column words outside
  // the region, and one exactly as wide has no position index that a later stage could go back to.
  bool hasWindow() const {
    return rowPositions() > 0 && regionE.y2() - regionE.y1() - patchHeightE > 0;
  }
  // Along the row, then one row down; false at the end of the region.
  bool next() const;
  // Throws for a window outside the region.
  void goTo(int32_t x, int32_t y) const;
  int32_t positionIndex() const;
  void goToIndex(int32_t index) const;
  // The upper left corner of the window of a position index, in image pixels.
  ets_Float2DVec imagePosition(int32_t index) const;
  // The next sub-pixel phase of the reduction, with the region kept; false after the last.
  bool nextPhase() const;

  // The activity-weighted mean of the windows' centres, in image pixels, and 1 - prod(1 - a);
  // (0, 0) and 0 when the activities do not sum above 0.
  float weightedPosition(const ebs_IntArr& indices, const ebs_FloatArr& activities,
                         ets_Float2DVec& position) const;

  const uint32_t* windowWords() const { return windowE.data() + xE; }
  int32_t scaleExp() const { return scaleExpE; }
  // The window's width and height in image pixels.
  int32_t imageWindowWidth() const { return patchWidthE << scaleExpE; }
  int32_t imageWindowHeight() const { return patchHeightE << scaleExpE; }

  int32_t patchWidthE = 24;
  int32_t patchHeightE = 24;
  int32_t scaleExpE = 0;

 private:
  void prepareImage() const;
  void buildBits() const;
  int32_t rowPositions() const { return regionE.x2() - regionE.x1() - patchWidthE; }

  mutable vbf_BitParam bitParamE;
  mutable eim_ByteImage sourceE;
  mutable eim_ByteImage workE;
  mutable int32_t pxE = 0;
  mutable int32_t pyE = 0;
  mutable ets_IntRect imageRectE;
  mutable ets_IntRect regionE;  // in bits
  mutable vbf_BitImage bitsE;
  mutable std::vector<uint32_t> ringE;
  mutable std::vector<uint32_t> windowE;
  mutable int32_t xE = 0;
  mutable int32_t yE = 0;
};

class vbf_LocalScanInfo : public ebs_Object {
  EBS_CLASS(vbf_LocalScanInfo, ebs_Object);

 public:
  vbf_LocalScanInfo() = default;

  // Starts stage 0 with no candidates.
  void reset();
  // A window of stage 0: kept when positive.
  void add(int32_t index, float activity);
  // Candidate j at a later stage: the first one looked at in a new stage becomes the best (a
  // deeper stage beats a higher activity); it stays a candidate when positive.
  void update(int32_t level, int32_t candidate, float activity);
  // Drops the candidates that a later stage rejected and places the best position (the window's
  // centre, or the weighted mean of the candidates).
  void finishStage(int32_t level, const vbf_LocalScanner& scanner);
  // The best activity when positive; otherwise it rises with the stage reached, to at most 0.
  float value() const;

  ebs_IntArr idxArrE;  // -1: rejected at the current stage
  ebs_FloatArr actArrE;
  int32_t bestIdxE = 0;
  float bestActE = -1;
  int32_t bestLvlE = 0;
  int32_t levelsE = 0;
  ets_Float2DVec bestPosE;
  bool weightedE = false;
};

}  // namespace pictor
