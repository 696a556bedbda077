// The whole-image bit scanner: for each scan scale it resamples the working image (halved in place
// each time the scale passes a power of two, the rest bilinearly in fixed point), frames it with
// empty borders, turns it into a bit image and walks a fixed-size window over it, keeping one
// column word per bit-image column for the window's rows.
//
// Window positions run row by row over x1 <= x < x2 - patch width, y1 <= y < y2 - patch height of
// the scan region; a position index counts them row-major within the region.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/ets/geometry/rects.h"
#include "pictor/face_toolkit/ets/geometry/vectors.h"
#include "pictor/face_toolkit/vbf/bit_image.h"

namespace pictor {

// The scanner's settings and work; vbf_Scanner and the patch library's scanner are its objects.
class vbf_BitScanner {
 public:
  // Prepares the first scale of the image with the bit parameter.
  void init(const eim_ByteImage& image, const vbf_BitParam& bitParam) const;
  // The largest scale that init would allow for the image.
  float scaleLimit(const eim_ByteImage& image) const;
  // Rebuilds the bit image when the parameter differs; always starts.
  void setBitParam(const vbf_BitParam& bitParam) const;
  const vbf_BitParam& bitParam() const { return bitParamE; }

  // The window positions of the region, x1 <= x < x2 - width and y1 <= y < y2 - height: the
  // window flush with the region's last column or row is not visited, though goTo reaches that
  // column.
  int32_t windowCount() const;
  void start() const;
  // Along the row, then `step` rows down; false at the end of the scale, keeping the position.
  bool next(int32_t step) const;
  // Only while the region is the whole bit image; false, keeping the position, for a window that
  // does not fit.
  bool goTo(int32_t x, int32_t y) const;
  bool goToIndex(int32_t index) const;

  int32_t positionIndex() const;
  // The window of a position index: its upper left corner in image pixels, and the scale.
  ets_Float3DVec uls(int32_t index) const;
  // The position index of the window whose corner lies nearest to the image point.
  int32_t positionIndexOf(const ets_Float2DVec& point) const;

  void setRegion(const ets_IntRect& region) const;
  // The positions around a full-image index: width x height of them, reaching further right and
  // down than left and up for even sizes.
  void setRegionAround(int32_t index, int32_t width, int32_t height) const;
  const ets_IntRect& region() const { return regionE; }

  // The next scale, scale step times the current one; false beyond the largest scale, or with a
  // scale step of 0 (a single scale). Throws when the step would not enlarge the scale.
  bool nextScale() const;
  // A scale not below the current one; false beyond the largest scale.
  bool goToScale(float scale) const;

  // Greedy suppression among windows of this scale (full-image indices): the strongest stays and
  // every window that overlaps it by more than the share of the window area goes. Returns the
  // number left; a share of 1 or more keeps all.
  int32_t removeOverlaps(float overlap, ebs_IntArr& indices, ebs_FloatArr& activities) const;

  // The column words of the current window: patch width of them.
  const uint32_t* windowWords() const { return windowE.data() + xE; }

  float scale() const { return scaleE; }
  int32_t x() const { return xE; }
  int32_t y() const { return yE; }
  int32_t bitWidth() const { return bitsE.width; }
  int32_t bitHeight() const { return bitsE.height; }
  const vbf_BitImage& bits() const { return bitsE; }
  // The scaled grey image framed by empty borders, rows bitWidth() apart: pixel (x, y) lies under
  // bit (x, y).
  const eim_ByteImage& workImage() const { return framedE; }

  int32_t patchWidthE = 24;
  int32_t patchHeightE = 24;  // at most the 32 rows of a column word
  float minScaleE = 1;
  float maxScaleE = 6;  // negative: as large as the image allows
  float scaleStepE = 1.1f;
  int32_t borderWidthE = 0;
  int32_t borderHeightE = 0;  // at most 31
  bool preFilterE = false;
  int32_t minWidthE = -1;  // smallest scaled width; -1: patch width + 1
  int32_t minHeightE = -1;

  // The stored layout, version 1.03; `versioned` reads the older layouts too.
  template <class Self>
  static void describeFields(ebs_Schema<Self>& s, int32_t version);

 protected:
  // The class name in the messages' signatures.
  virtual const char* scannerName() const { return "vbf_Scanner"; }
  // The signature of the step that checks the border.
  virtual const char* borderStep() const { return "void %s::createBitImage() const"; }
  // The form with the class name for its %s.
  std::string signature(const char* form) const;
  virtual ~vbf_BitScanner() = default;

 private:
  void prepareScale() const;
  void buildBits() const;
  void rebuildWindow(int32_t fromColumn, int32_t toColumn) const;
  void moveWindowDown(int32_t step, int32_t fromColumn, int32_t toColumn) const;

  mutable vbf_BitParam bitParamE;
  mutable eim_ByteImage imageE;  // the input, halved as the scale grows
  mutable eim_ByteImage framedE;
  mutable int32_t levelE = 0;
  mutable float scaleE = 1;
  mutable float scaleLimitE = 0;
  mutable int32_t scaledWidthE = 0;
  mutable int32_t scaledHeightE = 0;
  mutable int32_t xE = 0;
  mutable int32_t yE = 0;
  mutable ets_IntRect regionE;
  mutable vbf_BitImage bitsE;
  mutable std::vector<uint32_t> windowE;
  mutable std::vector<uint32_t> ringE;
  mutable ert_TmplArr<uint16_t> rowBufferE;
};

class vbf_Scanner : public ebs_Object, public vbf_BitScanner {
  EBS_CLASS(vbf_Scanner, ebs_Object);

 public:
  vbf_Scanner() = default;
};

// Versions below `version` keep the fields that they lack.
template <class Self>
void vbf_BitScanner::describeFields(ebs_Schema<Self>& s, int32_t version) {
  const int32_t since101 = std::min(version, 101);
  const int32_t since102 = std::min(version, 102);
  const int32_t since103 = std::min(version, 103);
  s.version(version);
  s.field("patch width =   ", &Self::patchWidthE);
  s.field("patch height =  ", &Self::patchHeightE);
  s.field("min scale =     ", &Self::minScaleE);
  s.field("max scale =     ", &Self::maxScaleE);
  s.field("scale step =    ", &Self::scaleStepE);
  s.field("border width =  ", &Self::borderWidthE).since(since101);
  s.field("border height = ", &Self::borderHeightE).since(since101);
  s.field("pre filter = ", &Self::preFilterE).since(since102);
  s.field("min width =  ", &Self::minWidthE).since(since103);
  s.field("min height = ", &Self::minHeightE).since(since103);
  s.copied(&Self::bitParamE);
}

}  // namespace pictor
