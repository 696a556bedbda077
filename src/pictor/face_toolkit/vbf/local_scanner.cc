#include "pictor/face_toolkit/vbf/local_scanner.h"

#include <algorithm>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ert/error.h"

namespace pictor {
namespace {

constexpr const char* kCreateBits = "void vbf_LocalScanner::createBitImage() const";
constexpr const char* kGoTo = "void vbf_LocalScanner::goTo( int32 xA, int32 yA ) const";

// The first halving of a reduction, reading the source from the phase offset.
// A picture narrower or lower than the phase offset halves to nothing rather than to a negative
// size.
void halveFrom(const eim_ByteImage& source, int32_t px, int32_t py, eim_ByteImage& target) {
  const int32_t width = std::max(0, (source.width() - px) >> 1);
  const int32_t height = std::max(0, (source.height() - py) >> 1);
  target.size(width, height);
  for (int32_t j = 0; j < height; ++j) {
    const uint8_t* upper = source.row(py + 2 * j) + px;
    const uint8_t* lower = source.row(py + 2 * j + 1) + px;
    uint8_t* out = target.row(j);
    for (int32_t k = 0; k < width; ++k) {
      out[k] = static_cast<uint8_t>(
          (upper[2 * k] + upper[2 * k + 1] + lower[2 * k] + lower[2 * k + 1] + 2) >> 2);
    }
  }
}

}  // namespace

EBS_DEFINE_CLASS(vbf_LocalScanner);

void vbf_LocalScanner::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("patch width =  ", &Self::patchWidthE);
  s.field("patch height = ", &Self::patchHeightE);
  s.field("scale exp =    ", &Self::scaleExpE);
}

void vbf_LocalScanner::init(const eim_ByteImage& image, const vbf_BitParam& bitParam) const {
  // A window of no column or of more rows than a column word holds has no window words to walk,
  // and beyond an exponent of 8 the window sizes and the phase count leave int32 once shifted.
  if (patchWidthE < 1 || patchHeightE < 1 || patchHeightE > 32 || scaleExpE < 0 || scaleExpE > 8) {
    throw ert_Error("%s:\na window of %i x %i at scale exponent %i cannot be scanned", kCreateBits,
                    patchWidthE, patchHeightE, scaleExpE);
  }
  if (scaleExpE == 0) {
    workE = image;
  } else {
    sourceE = image;
  }
  bitParamE = bitParam;
  pxE = pyE = 0;
  imageRectE.set(0, 0, image.width(), image.height());
  prepareImage();
  buildBits();
  setRegion(imageRectE);
}

void vbf_LocalScanner::prepareImage() const {
  if (scaleExpE == 0) return;
  halveFrom(sourceE, pxE, pyE, workE);
  for (int32_t i = 1; i < scaleExpE; ++i) vbf_halveImage(workE);
}

void vbf_LocalScanner::buildBits() const {
  const vbf_BitParam& param = bitParamE;
  if (param.outerRadiusE <= param.innerRadiusE) {
    throw ert_Error("%s:\n outer radius <= inner radius", kCreateBits);
  }
  // A negative inner radius would read its box sums outside the picture.
  if (param.innerRadiusE < 0) throw ert_Error("%s:\n inner radius < 0", kCreateBits);
  const int64_t side = 2 * int64_t{param.outerRadiusE} + 1;
  if (side >= workE.width() || side >= workE.height()) {
    throw ert_Error("%s:\n image is too small", kCreateBits);
  }
  bitsE.size(workE.width(), workE.height());
  vbf_setBits(workE.data(), workE.width(), workE.width(), workE.height(), param, 0, 0, bitsE,
              ringE);
  windowE.assign(bitsE.width, 0);
  regionE.set(0, 0, bitsE.width, bitsE.height);
}

void vbf_LocalScanner::setBitParam(const vbf_BitParam& bitParam) const {
  if (!bitParam.equals(bitParamE)) {
    // Building the bits makes the region the whole bit image again, as building them always
    // does; a search sets its region after its bit parameter.
    bitParamE = bitParam;
    buildBits();
  }
  start();
}

void vbf_LocalScanner::setRegion(const ets_IntRect& region) const {
  imageRectE = region;
  const int32_t e = scaleExpE;
  regionE.set(std::max(0, region.x1() >> e), std::max(0, region.y1() >> e),
              std::min(bitsE.width, region.x2() >> e), std::min(bitsE.height, region.y2() >> e));
  start();
}

void vbf_LocalScanner::start() const {
  xE = regionE.x1();
  yE = regionE.y1();
  for (int32_t c = std::max(0, regionE.x1()); c < regionE.x2(); ++c) {
    windowE[c] = bitsE.windowWord(yE, c);
  }
}

bool vbf_LocalScanner::next() const {
  if (xE + 1 < regionE.x2() - patchWidthE) {
    ++xE;
    return true;
  }
  if (yE + 1 >= regionE.y2() - patchHeightE) return false;
  ++yE;
  xE = regionE.x1();
  for (int32_t c = regionE.x1(); c < regionE.x2(); ++c) {
    windowE[c] = bitsE.movedWindowWord(windowE[c], yE, 1, c);
  }
  return true;
}

void vbf_LocalScanner::goTo(int32_t x, int32_t y) const {
  if (x < regionE.x1() || x >= regionE.x2() - patchWidthE) {
    throw ert_Error("%s:\nxA out of range", kGoTo);
  }
  xE = x;
  if (y == yE) return;
  if (y < regionE.y1() || y >= regionE.y2() - patchHeightE) {
    throw ert_Error("%s:\nyA out of range", kGoTo);
  }
  yE = y;
  for (int32_t c = regionE.x1(); c < regionE.x2(); ++c) windowE[c] = bitsE.windowWord(yE, c);
}

int32_t vbf_LocalScanner::positionIndex() const {
  return (yE - regionE.y1()) * rowPositions() + (xE - regionE.x1());
}

void vbf_LocalScanner::goToIndex(int32_t index) const {
  const int32_t w = rowPositions();
  // A region without a row of positions has no index to go to (and would divide by zero); a
  // negative index lies before the region. Both are out of range in x.
  if (w <= 0 || index < 0) throw ert_Error("%s:\nxA out of range", kGoTo);
  goTo(regionE.x1() + index % w, regionE.y1() + index / w);
}

ets_Float2DVec vbf_LocalScanner::imagePosition(int32_t index) const {
  // A region without a row of positions has only its first corner: its indices are taken one
  // per row rather than divided by zero.
  const int32_t w = std::max(1, rowPositions());
  return {static_cast<float>(pxE + ((regionE.x1() + index % w) << scaleExpE)),
          static_cast<float>(pyE + ((regionE.y1() + index / w) << scaleExpE))};
}

bool vbf_LocalScanner::nextPhase() const {
  const int32_t n = 1 << scaleExpE;
  if (pyE == n) return false;
  if (pxE + 1 == n) {
    pxE = 0;
    if (++pyE == n) return false;
  } else {
    ++pxE;
  }
  prepareImage();
  buildBits();
  setRegion(imageRectE);
  return true;
}

float vbf_LocalScanner::weightedPosition(const ebs_IntArr& indices, const ebs_FloatArr& activities,
                                         ets_Float2DVec& position) const {
  ets_Float2DVec sum(0, 0);
  float total = 0;
  float missed = 1;
  for (int32_t i = 0; i < indices.size(); ++i) {
    const float a = activities[i];
    const ets_Float2DVec corner = imagePosition(indices[i]);
    sum = sum + ets_Float2DVec(a * corner.x, a * corner.y);
    total += a;
    missed *= 1 - a;
  }
  if (!(total > 0)) {
    position = ets_Float2DVec(0, 0);
    return 0;
  }
  position = ets_Float2DVec(sum.x / total + static_cast<float>(imageWindowWidth() / 2),
                            sum.y / total + static_cast<float>(imageWindowHeight() / 2));
  return 1 - missed;
}

// ---- vbf_LocalScanInfo

EBS_DEFINE_CLASS(vbf_LocalScanInfo);

void vbf_LocalScanInfo::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("idx arr =  ", &Self::idxArrE);
  s.field("act arr =  ", &Self::actArrE);
  s.field("best idx = ", &Self::bestIdxE);
  s.field("best act = ", &Self::bestActE);
  s.field("best lvl = ", &Self::bestLvlE);
  s.field("levels =   ", &Self::levelsE);
  s.field("best pos = ", &Self::bestPosE);
  s.field("weighted best position = ", &Self::weightedE);
  // Candidates pair their index and activity by position: a shorter array would be read beyond
  // its end.
  s.afterRead([](Self& self) {
    if (self.idxArrE.size() != self.actArrE.size()) {
      throw ert_Error(
          "esm_InStream& vbf_LocalScanInfo::read( esm_InStream& inA ):\n%i candidates with %i "
          "activities",
          self.idxArrE.size(), self.actArrE.size());
    }
  });
}

void vbf_LocalScanInfo::reset() {
  idxArrE.size(0);
  actArrE.size(0);
  bestIdxE = 0;
  bestLvlE = 0;
  bestActE = -3.4028235e38f;
  levelsE = 1;
}

void vbf_LocalScanInfo::add(int32_t index, float activity) {
  if (activity > 0) {
    idxArrE.append(index);
    actArrE.append(activity);
  }
  if (activity > bestActE) {
    bestActE = activity;
    bestIdxE = index;
    bestLvlE = 0;
  }
}

void vbf_LocalScanInfo::update(int32_t level, int32_t candidate, float activity) {
  if (bestLvlE < level || activity > bestActE) {
    bestActE = activity;
    bestIdxE = idxArrE[candidate];
    bestLvlE = level;
  }
  // A candidate that survives keeps its first stage's activity as its weight.
  if (!(activity > 0)) idxArrE[candidate] = -1;
}

void vbf_LocalScanInfo::finishStage(int32_t level, const vbf_LocalScanner& scanner) {
  if (level >= 1) {
    int32_t kept = 0;
    for (int32_t i = 0; i < idxArrE.size(); ++i) {
      if (idxArrE[i] != -1) {
        idxArrE[kept] = idxArrE[i];
        actArrE[kept++] = actArrE[i];
      }
    }
    idxArrE.size(kept, true);
    actArrE.size(kept, true);
  }
  levelsE = level + 1;
  if (!weightedE || idxArrE.empty()) {
    const ets_Float2DVec corner = scanner.imagePosition(bestIdxE);
    bestPosE = ets_Float2DVec(corner.x + static_cast<float>(scanner.imageWindowWidth() / 2),
                              corner.y + static_cast<float>(scanner.imageWindowHeight() / 2));
  } else {
    bestActE = scanner.weightedPosition(idxArrE, actArrE, bestPosE);
  }
}

float vbf_LocalScanInfo::value() const {
  if (bestActE > 0) return bestActE;
  return static_cast<float>((double{bestActE} + bestLvlE + 1) / levelsE - 1);
}

}  // namespace pictor
