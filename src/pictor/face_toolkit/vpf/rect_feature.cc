#include "pictor/face_toolkit/vpf/rect_feature.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {
namespace {

constexpr const char* kRectRead = "esm_InStream& vpf_RectFeature::read( esm_InStream& inA )";
constexpr const char* kCompactRead =
    "esm_InStream& vpf_CompactRectFeature::read( esm_InStream& inA )";
constexpr const char* kCompaction =
    "vpf_CompactRectFeature& vpf_CompactRectFeature::operator=( const vpf_RectFeature& "
    "rectFeatureA )";

// Rounds a scaled value into an int16, or throws with the message. The weight scale is checked
// too: above 2 (weights beyond 62) it would wrap into a negative scale.
// The scaled value itself is held to the range, before it is rounded.
int16_t toShort(double value, const char* what) {
  if (!(value <= 32767 && value >= -32767)) {
    throw ert_Error("%s:%s (%f) out of range", kCompaction, what, value);
  }
  return static_cast<int16_t>(std::nearbyint(value));
}

}  // namespace

int32_t vpf_tableBin(float value, int32_t size) {
  // Clamped first, the value rounds to the same bin; below 2^22 adding and taking away 1.5 * 2^23
  // rounds it to nearest, ties to even, without a call into the maths library, which this runs
  // for every stump of every window.
  constexpr float kRounder = 12582912.0f;
  const auto top = static_cast<float>(size - 1);
  if (!(value > 0)) return 0;
  if (value >= top) return std::max(size - 1, 0);
  if (top >= 4194304.0f) return static_cast<int32_t>(std::nearbyint(value));
  const float shifted = value + kRounder;
  return static_cast<int32_t>(shifted - kRounder);
}

// ---- vpf_RectFeature

EBS_DEFINE_CLASS(vpf_RectFeature);

void vpf_RectFeature::describe(ebs_Schema<Self>& s) {
  s.version(101);
  s.field("patch width =  ", &Self::patchWidthE);
  s.field("patch height = ", &Self::patchHeightE);
  s.field("tbl size =     ", &Self::tblSizeE);
  s.field("idx arr =      ", &Self::idxArrE);
  s.field("cnt arr =      ", &Self::cntArrE);
  s.field("wgt arr =      ", &Self::wgtArrE);
  s.field("thr arr =      ", &Self::thrArrE);
  s.field("act arr =      ", &Self::actArrE);
  s.field("rej arr =      ", &Self::rejArrE);
  s.field("prp trn fpr = ", &Self::trainFalsePositivesE).since(101);
  s.field("prp trn fnr = ", &Self::trainFalseNegativesE).since(101);
  s.field("prp tst fpr = ", &Self::testFalsePositivesE).since(101);
  s.field("prp tst fnr = ", &Self::testFalseNegativesE).since(101);
  s.afterRead([](Self& self) { self.check(); });
  s.afterChange([](Self& self) { self.invalidate(); });
}

void vpf_RectFeature::check() const {
  const auto fail = [](const char* what) { throw ert_Error("%s:\n%s", kRectRead, what); };
  // The window's integral image of (w + 1) x (h + 1) entries is indexed with int32.
  if (patchWidthE < 0 || patchHeightE < 0 ||
      (int64_t{patchWidthE} + 1) * (int64_t{patchHeightE} + 1) > INT32_MAX) {
    fail("patch size out of range");
  }
  const int32_t classifiers = cntArrE.size();
  int64_t rects = 0;
  for (int32_t i = 0; i < classifiers; ++i) {
    if (cntArrE[i] < 0) fail("negative rectangle count");
    rects += cntArrE[i];
  }
  if (classifiers > 0 && tblSizeE < 1) fail("table size must be positive");
  if (idxArrE.size() != 4 * rects || wgtArrE.size() != rects) fail("rectangle arrays mismatch");
  if (thrArrE.size() != classifiers || actArrE.size() != int64_t{classifiers} * tblSizeE) {
    fail("classifier arrays mismatch");
  }
  if (!rejArrE.empty() && rejArrE.size() != classifiers) fail("rejection array mismatch");
  const int32_t stride = patchWidthE + 1;
  for (int32_t r = 0; r < rects; ++r) {
    const int16_t* c = &idxArrE[4 * r];
    for (int32_t k = 0; k < 4; ++k) {
      if (c[k] < 0 || c[k] >= stride * (patchHeightE + 1)) fail("corner index out of range");
    }
    const int32_t x1 = c[0] % stride, y1 = c[0] / stride, x2 = c[3] % stride, y2 = c[3] / stride;
    if (x2 < x1 || y2 < y1 || c[1] != y1 * stride + x2 || c[2] != y2 * stride + x1) {
      fail("corners do not form a rectangle");
    }
  }
}

void vpf_RectFeature::invalidate() {
  strideE = -1;
  offsetsE.size(0);
  stagesReadyE = false;
}

void vpf_RectFeature::prepareOffsets(int32_t stride) const {
  if (stride == strideE) return;
  const int32_t own = patchWidthE + 1;
  offsetsE.size(idxArrE.size());
  for (int32_t k = 0; k < idxArrE.size(); ++k) {
    const int32_t index = idxArrE[k];
    offsetsE[k] = index + (stride - own) * (index / own);
  }
  strideE = stride;
}

void vpf_RectFeature::prepareStages() const {
  if (stagesReadyE) return;
  stageEndsE.size(0);
  stageThresholdsE.size(0);
  for (int32_t i = 0; i < rejArrE.size(); ++i) {
    if (static_cast<double>(rejArrE[i]) > vpf_kNoStage) {
      stageEndsE.append(i + 1);
      stageThresholdsE.append(rejArrE[i]);
    }
  }
  stagesReadyE = true;
}

template <class Index>
float vpf_RectFeature::classifier(int32_t i, int32_t rect, const uint32_t* integral,
                                  const Index* offsets, float invDev) const {
  float sum = 0;
  for (int32_t r = rect; r < rect + cntArrE[i]; ++r) {
    const Index* c = offsets + 4 * r;
    // Taken as unsigned in a cascade too: a rectangle's sum is never negative, and read as signed
    // one of 2^31 or more (a window of millions of bright pixels) would turn negative.
    const uint32_t area = integral[c[0]] - integral[c[1]] - integral[c[2]] + integral[c[3]];
    sum += wgtArrE[r] * static_cast<float>(area);
  }
  const int32_t bin = vpf_tableBin(invDev * sum - thrArrE[i], tblSizeE);
  return actArrE[i * tblSizeE + bin];
}

float vpf_RectFeature::activity(const uint32_t* integral, int32_t stride, float invDev) const {
  const int32_t classifiers = cntArrE.size();
  if (classifiers == 0) return 0;
  prepareOffsets(stride);
  const int32_t* offsets = offsetsE.data();
  if (rejArrE.empty()) {
    float total = 0;
    for (int32_t i = 0, rect = 0; i < classifiers; rect += cntArrE[i++]) {
      total += classifier(i, rect, integral, offsets, invDev);
    }
    return total;
  }
  prepareStages();
  const int32_t stages = stageEndsE.size();
  // Thresholds that close no stage leave no margin to average: 0, rather than 0 / 0.
  if (stages == 0) return 0;
  float running = 0;
  float margins = 0;
  int32_t i = 0;
  int32_t rect = 0;
  for (int32_t k = 0; k < stages; ++k) {
    for (; i < stageEndsE[k]; rect += cntArrE[i++]) {
      running += classifier(i, rect, integral, offsets, invDev);
    }
    if (running < stageThresholdsE[k]) return static_cast<float>(-1.0 / (k + 1));
    margins += running - stageThresholdsE[k];
  }
  return margins / static_cast<float>(stages);
}

float vpf_RectFeature::patchActivity(const uint32_t* integral, float invDev) const {
  const int32_t classifiers = cntArrE.size();
  if (classifiers == 0) return 0;
  const int16_t* offsets = idxArrE.data();
  float running = 0;
  for (int32_t i = 0, rect = 0; i < classifiers; rect += cntArrE[i++]) {
    running += classifier(i, rect, integral, offsets, invDev);
    if (rejArrE.empty()) continue;
    if (running < rejArrE[i]) return static_cast<float>(-1.0 / (i + 1));
  }
  if (rejArrE.empty()) return running;
  return (running - rejArrE[classifiers - 1]) / static_cast<float>(classifiers);
}

float vpf_RectFeature::activity(const uint8_t* patch, int32_t imageWidth, float,
                                float invDev) const {
  const int32_t stride = patchWidthE + 1;
  std::vector<uint32_t> integral(static_cast<size_t>(stride) * (patchHeightE + 1), 0);
  for (int32_t y = 0; y < patchHeightE; ++y) {
    const uint8_t* row = patch + int64_t{y} * imageWidth;
    uint32_t rowSum = 0;
    for (int32_t x = 0; x < patchWidthE; ++x) {
      rowSum += row[x];
      integral[(y + 1) * stride + x + 1] = integral[y * stride + x + 1] + rowSum;
    }
  }
  return patchActivity(integral.data(), invDev);
}

template <class Map>
void vpf_RectFeature::transform(int32_t newWidth, int32_t newHeight, Map map,
                                const char* signature) {
  const int32_t own = patchWidthE + 1;
  const int64_t stride = int64_t{newWidth} + 1;
  // Corner indices are int16: in the new window's layout a corner past 32767 would wrap to
  // another place, or to a negative index before the integral image, so such a move is refused
  // before any corner moves.
  std::vector<int16_t> moved(idxArrE.size());
  for (int32_t r = 0; r < idxArrE.size() / 4; ++r) {
    const int16_t* c = &idxArrE[4 * r];
    int32_t x1 = c[0] % own, y1 = c[0] / own, x2 = c[3] % own, y2 = c[3] / own;
    map(x1, y1, x2, y2);
    const int64_t corners[4] = {y1 * stride + x1, y1 * stride + x2, y2 * stride + x1,
                                y2 * stride + x2};
    for (int32_t k = 0; k < 4; ++k) {
      if (corners[k] > INT16_MAX) throw ert_Error("%s:\ncorner index out of range", signature);
      moved[4 * r + k] = static_cast<int16_t>(corners[k]);
    }
  }
  std::copy(moved.begin(), moved.end(), idxArrE.data());
  patchWidthE = newWidth;
  patchHeightE = newHeight;
  invalidate();
}

void vpf_RectFeature::rotateRight90() {
  const int32_t h = patchHeightE;
  transform(
      patchHeightE, patchWidthE,
      [h](int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) {
        const int32_t nx1 = h - y2, nx2 = h - y1;
        y1 = std::exchange(x1, nx1);
        y2 = std::exchange(x2, nx2);
      },
      "void vpf_RectFeature::rotateRight90()");
}

void vpf_RectFeature::rotateLeft90() {
  const int32_t w = patchWidthE;
  transform(
      patchHeightE, patchWidthE,
      [w](int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) {
        const int32_t ny1 = w - x2, ny2 = w - x1;
        x1 = std::exchange(y1, ny1);
        x2 = std::exchange(y2, ny2);
      },
      "void vpf_RectFeature::rotateLeft90()");
}

void vpf_RectFeature::mirrorX() {
  const int32_t w = patchWidthE;
  transform(
      patchWidthE, patchHeightE,
      [w](int32_t& x1, int32_t&, int32_t& x2, int32_t&) { x1 = w - std::exchange(x2, w - x1); },
      "void vpf_RectFeature::mirrorX()");
}

void vpf_RectFeature::mirrorY() {
  const int32_t h = patchHeightE;
  transform(
      patchWidthE, patchHeightE,
      [h](int32_t&, int32_t& y1, int32_t&, int32_t& y2) { y1 = h - std::exchange(y2, h - y1); },
      "void vpf_RectFeature::mirrorY()");
}

// ---- vpf_CompactRectFeature

EBS_DEFINE_CLASS(vpf_CompactRectFeature);

void vpf_CompactRectFeature::describe(ebs_Schema<Self>& s) {
  s.version(101);
  s.field("patch width =  ", &Self::patchWidthE);
  s.field("patch height = ", &Self::patchHeightE);
  s.field("tbl size =     ", &Self::tblSizeE);
  s.field("data =         ", &Self::dataE);
  s.field("act adjust =   ", &Self::actAdjustE);
  s.assignFrom<vpf_RectFeature>([](Self& self, const vpf_RectFeature& feature) { self = feature; });
  s.afterRead([](Self& self) { self.check(); });
}

void vpf_CompactRectFeature::check() const {
  const auto fail = [](const char* what) { throw ert_Error("%s:\n%s", kCompactRead, what); };
  // Rectangles are stored in int16, and a turn or mirror places one at the window's side less
  // its corner and size: a wider or higher window would wrap it.
  if (patchWidthE < 0 || patchHeightE < 0 || patchWidthE > INT16_MAX || patchHeightE > INT16_MAX) {
    fail("patch size out of range");
  }
  if (dataE.empty()) return;
  const int32_t size = dataE.size();
  int32_t at = 0;
  const auto next = [&]() -> int32_t {
    if (at >= size) fail("data ends early");
    return dataE[at++];
  };
  next();
  const int32_t stages = next();
  if (stages < 0) fail("negative stage count");
  for (int32_t k = 0; k < stages; ++k) {
    const int32_t classifiers = next();
    if (classifiers < 0) fail("negative classifier count");
    if (classifiers > 0 && tblSizeE < 1) fail("table size must be positive");
    for (int32_t i = 0; i < classifiers; ++i) {
      const int32_t rects = next();
      if (rects < 0) fail("negative rectangle count");
      for (int32_t r = 0; r < rects; ++r) {
        const int32_t x = next(), y = next(), width = next(), height = next();
        next();
        if (x < 0 || y < 0 || width < 0 || height < 0 || x + width > patchWidthE ||
            y + height > patchHeightE) {
          fail("rectangle out of the window");
        }
      }
      next();
      if (size - at < tblSizeE) fail("data ends early");
      at += tblSizeE;
    }
  }
  if (at != size) fail("data size mismatch");
}

vpf_CompactRectFeature& vpf_CompactRectFeature::operator=(const vpf_RectFeature& feature) {
  // The window that reading refuses: a mirror or turn would wrap a rectangle's int16 corner.
  if (feature.patchWidth() > INT16_MAX || feature.patchHeight() > INT16_MAX) {
    throw ert_Error("%s:patch size out of range", kCompaction);
  }
  const int32_t w = feature.patchWidth();
  const int32_t tableSize = feature.tblSizeE;
  const int32_t classifiers = feature.classifierCount();
  patchWidthE = w;
  patchHeightE = feature.patchHeight();
  tblSizeE = tableSize;

  // Stages close at each rejection threshold; classifiers after the last are left out.
  std::vector<int32_t> stageSizes;
  int32_t open = 0;
  for (int32_t i = 0; i < feature.rejArrE.size(); ++i) {
    ++open;
    if (static_cast<double>(feature.rejArrE[i]) > vpf_kNoStage) {
      stageSizes.push_back(open);
      open = 0;
    }
  }
  // Without a cascade the plain feature's whole sum decides; as one stage that passes at zero or
  // more it keeps the decision, where no stage at all would pass every window.
  if (feature.rejArrE.empty() && classifiers > 0) stageSizes.push_back(classifiers);
  int32_t encoded = 0;
  for (int32_t size : stageSizes) encoded += size;

  // Fold the stage thresholds into the tables, so that a stage passes at a sum of zero or more.
  std::vector<float> tables(feature.actArrE.data(),
                            feature.actArrE.data() + int64_t{classifiers} * tableSize);
  float folded = 0;
  for (int32_t j = 0; j < encoded && j < feature.rejArrE.size(); ++j) {
    const float threshold = feature.rejArrE[j];
    if (static_cast<double>(threshold) <= vpf_kNoStage) continue;
    for (int32_t t = 0; t < tableSize; ++t) tables[j * tableSize + t] += -threshold - folded;
    folded = -threshold;
  }

  float maxWeight = 0;
  for (int32_t r = 0; r < feature.wgtArrE.size(); ++r) {
    maxWeight = std::max(maxWeight, std::fabs(feature.wgtArrE[r]));
  }
  float weightScale = 1;
  float weightFactor = 1;
  if (maxWeight > 31) {
    weightFactor = 31 / maxWeight;
    weightScale = maxWeight / 31;
  }
  // The activity scale is set by every table, those of classifiers after the last stage too.
  float maxTable = 0;
  for (int64_t t = 0; t < int64_t{classifiers} * tableSize; ++t) {
    maxTable = std::max(maxTable, std::fabs(tables[t]));
  }
  // All-zero tables would divide by zero; they stay zero at any scale.
  const float tableScale = maxTable > 0 ? 32000 / maxTable : 1.0f;

  const int32_t stride = w + 1;
  ebs_ShortArr data;
  data.append(toShort(weightScale * 16384.0, "weight"));
  data.append(static_cast<int16_t>(stageSizes.size()));
  int32_t i = 0;
  int32_t rect = 0;
  for (int32_t stageSize : stageSizes) {
    data.append(static_cast<int16_t>(stageSize));
    for (int32_t end = i + stageSize; i < end; rect += feature.cntArrE[i++]) {
      data.append(feature.cntArrE[i]);
      for (int32_t r = rect; r < rect + feature.cntArrE[i]; ++r) {
        const int16_t* c = &feature.idxArrE[4 * r];
        const int32_t y0 = c[0] / stride;
        data.append(static_cast<int16_t>(c[0] - stride * y0));
        data.append(static_cast<int16_t>(y0));
        data.append(static_cast<int16_t>(c[1] - c[0]));
        data.append(static_cast<int16_t>((c[2] - c[0]) / stride));
        const float weight = feature.wgtArrE[r] * weightFactor;
        data.append(toShort(weight * 1024.0f, "weight"));
      }
      // Scaled in float, as the feature's own values are, each product rounded to a float before it
      // is rounded to an integer.
      data.append(toShort(feature.thrArrE[i] * 1024.0f - 512.0f, "threshold"));
      for (int32_t t = 0; t < tableSize; ++t) {
        data.append(toShort(tables[i * tableSize + t] * tableScale, "activity"));
      }
    }
  }
  dataE = std::move(data);
  actAdjustE = 1 / tableScale;
  return *this;
}

float vpf_CompactRectFeature::activity(const uint32_t* integral, int32_t stride,
                                       float invDev) const {
  // A feature that was never compacted or read has no weight scale or stage count: it answers as
  // one of no stages.
  if (dataE.size() < 2) return 0;
  const int16_t* d = dataE.data();
  // The detectors keep invDev below 1; a larger one saturates rather than overflowing int16.
  const auto norm =
      static_cast<int16_t>(std::clamp(std::nearbyint(invDev * d[0]), -32768.0f, 32767.0f));
  const int32_t stages = d[1];
  if (stages == 0) return 0;
  d += 2;
  int32_t running = 0;
  int32_t total = 0;
  for (int32_t k = 0; k < stages; ++k) {
    const int32_t classifiers = *d++;
    for (int32_t i = 0; i < classifiers; ++i) {
      const int32_t rects = *d++;
      // In 64 bits, so that a window whose sums pass 32 bits gives its true bin rather than a
      // wrapped one.
      int64_t acc = 0;
      for (int32_t r = 0; r < rects; ++r, d += 5) {
        const uint32_t* b = integral + d[1] * stride + d[0];
        const int32_t down = d[3] * stride;
        const uint32_t area = b[down + d[2]] - b[d[2]] + b[0] - b[down];
        acc += int64_t{d[4]} * static_cast<int32_t>(area);
      }
      const int64_t threshold = int64_t{*d++} * (1 << 14);
      const int64_t bin = std::clamp<int64_t>((acc * norm - threshold) >> 24, 0, tblSizeE - 1);
      running += d[bin];
      d += tblSizeE;
    }
    if (running < 0) return static_cast<float>(-1.0 / (k + 1));
    total += running;
  }
  return static_cast<float>(total / stages) * actAdjustE;
}

float vpf_CompactRectFeature::activity(const uint8_t*, int32_t, float, float) const {
  throw ert_Error("%s:\nfunction is not available",
                  "float vpf_CompactRectFeature::activity( const uint8* patchA,\tint32 "
                  "imageWidthA, float avgA, float invDevA ) const");
}

template <class Visit>
void vpf_CompactRectFeature::forEachRect(Visit visit) {
  int16_t* d = dataE.data() + 2;
  const int32_t stages = dataE[1];
  for (int32_t k = 0; k < stages; ++k) {
    const int32_t classifiers = *d++;
    for (int32_t i = 0; i < classifiers; ++i) {
      const int32_t rects = *d++;
      for (int32_t r = 0; r < rects; ++r, d += 5) visit(d);
      d += 1 + tblSizeE;
    }
  }
}

void vpf_CompactRectFeature::requireData(const char* signature) const {
  if (dataE.empty()) throw ert_Error("%s:\nFeature is empty", signature);
}

void vpf_CompactRectFeature::rotateRight90() {
  requireData("void vpf_CompactRectFeature::rotateRight90()");
  const int32_t h = patchHeightE;
  forEachRect([h](int16_t* r) {
    const int16_t x0 = r[0], y0 = r[1], width = r[2], height = r[3];
    r[0] = static_cast<int16_t>(h - y0 - height);
    r[1] = x0;
    r[2] = height;
    r[3] = width;
  });
  std::swap(patchWidthE, patchHeightE);
}

void vpf_CompactRectFeature::rotateLeft90() {
  requireData("void vpf_CompactRectFeature::rotateLeft90()");
  const int32_t w = patchWidthE;
  forEachRect([w](int16_t* r) {
    const int16_t x0 = r[0], y0 = r[1], width = r[2], height = r[3];
    r[0] = y0;
    r[1] = static_cast<int16_t>(w - x0 - width);
    r[2] = height;
    r[3] = width;
  });
  std::swap(patchWidthE, patchHeightE);
}

void vpf_CompactRectFeature::mirrorX() {
  requireData("void vpf_CompactRectFeature::mirrorX()");
  const int32_t w = patchWidthE;
  forEachRect([w](int16_t* r) { r[0] = static_cast<int16_t>(w - r[0] - r[2]); });
}

void vpf_CompactRectFeature::mirrorY() {
  requireData("void vpf_CompactRectFeature::mirrorY()");
  const int32_t h = patchHeightE;
  forEachRect([h](int16_t* r) { r[1] = static_cast<int16_t>(h - r[1] - r[3]); });
}

}  // namespace pictor
