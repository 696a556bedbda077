#include "pictor/face_toolkit/vlf/scan_pyramid.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "pictor/face_toolkit/ert/error.h"
#include "pictor/face_toolkit/vbf/bit_image.h"

namespace pictor {
namespace {

constexpr const char* kSection = "blf_ChannelDetector_updateIntImageSection";

// A scale below this would enlarge the picture past 256 times its pixels.
constexpr float kMinScale = 1.0f / 16;

}  // namespace

void vlf_ScanPyramid::start(const eim_ByteImage& base, const vlf_ScanParams& params,
                            const char* owner) {
  ownerE = owner;
  if (!(params.scaleStep > 1) || !(params.minScale > 0)) {
    throw ert_Error("%s:\nscale step must exceed 1 and min scale 0",
                    (std::string("void ") + owner + "::start()").c_str());
  }
  const int32_t w = params.windowWidth, h = params.windowHeight;
  // The settings come from a stored model, outside input: the window must fit the scanners' int16
  // positions, the border may be as wide as the window or the picture but no wider (the work image
  // would be mostly border, and one of millions would overflow its width), and a min scale below
  // kMinScale would enlarge the picture past 256 times its pixels.
  if (w < 1 || h < 1 || w > vbf_kMaxWindowSide || h > vbf_kMaxWindowSide ||
      !vbf_borderFits(params.borderWidth, w, base.width()) || !(params.minScale >= kMinScale)) {
    throw ert_Error("%s:\nwindow %i x %i, border width %i or min scale %g out of range",
                    (std::string("void ") + owner + "::start()").c_str(), w, h, params.borderWidth,
                    double{params.minScale});
  }
  paramsE = params;
  float sx = 0, sy = 0;
  if (params.useBorderInEffMaxScale) {
    sx = static_cast<float>(base.width()) / std::max(w - 2 * params.borderWidth + 1, w / 2);
    sy = static_cast<float>(base.height()) / std::max(h - 2 * params.borderHeight + 1, h / 2);
  } else {
    sx = static_cast<float>(base.width()) / (w + 1);
    sy = static_cast<float>(base.height()) / (h + 1);
  }
  largestScaleE = params.boundedByImage ? std::min(sx, sy) : std::numeric_limits<float>::max();
  if (params.maxScale >= 0) largestScaleE = std::min(largestScaleE, params.maxScale);
  scaleE = params.minScale;
  octaveE = 0;
  octaveImageE = base;
  while (params.enlargeByDoubling && scaleE < std::pow(2.0, octaveE - 0.001)) enlarge();
  while (scaleE > std::pow(2.0, octaveE + 1)) halve();
  build();
}

bool vlf_ScanPyramid::nextScale() {
  const float next = scaleE * paramsE.scaleStep;
  if (!(largestScaleE > next)) return false;
  scaleE = next;
  while (scaleE > std::pow(2.0, octaveE + 1)) halve();
  build();
  return true;
}

void vlf_ScanPyramid::build() {
  createWorkImage();
  createSectionIntImages();
}

void vlf_ScanPyramid::halve() {
  const int32_t width = octaveImageE.width() / 2, height = octaveImageE.height() / 2;
  eim_ByteImage half(width, height);
  for (int32_t i = 0; i < height; ++i) {
    const uint8_t* top = octaveImageE.row(2 * i);
    const uint8_t* bottom = octaveImageE.row(2 * i + 1);
    uint8_t* out = half.row(i);
    for (int32_t j = 0; j < width; ++j) {
      out[j] = octaveE < 0
                   ? top[2 * j]
                   : static_cast<uint8_t>(
                         (top[2 * j] + top[2 * j + 1] + bottom[2 * j] + bottom[2 * j + 1] + 2) / 4);
    }
  }
  octaveImageE = std::move(half);
  ++octaveE;
}

void vlf_ScanPyramid::enlarge() {
  const int32_t width = octaveImageE.width(), height = octaveImageE.height();
  eim_ByteImage twice(2 * width, 2 * height);
  if (width > 0 && height > 0) {
    for (int32_t i = 0; i < height; ++i) {
      const uint8_t* in = octaveImageE.row(i);
      uint8_t* out = twice.row(2 * i);
      for (int32_t j = 0; j + 1 < width; ++j) {
        out[2 * j] = in[j];
        out[2 * j + 1] = static_cast<uint8_t>((in[j] + in[j + 1] + 1) / 2);
      }
      out[2 * width - 2] = out[2 * width - 1] = in[width - 1];
    }
    for (int32_t i = 1; i < height; ++i) {
      const uint8_t* above = twice.row(2 * i - 2);
      const uint8_t* below = twice.row(2 * i);
      uint8_t* out = twice.row(2 * i - 1);
      for (int32_t j = 0; j < 2 * width; ++j)
        out[j] = static_cast<uint8_t>((above[j] + below[j] + 1) / 2);
    }
    std::copy(twice.row(2 * height - 2), twice.row(2 * height - 2) + 2 * width,
              twice.row(2 * height - 1));
  }
  octaveImageE = std::move(twice);
  --octaveE;
}

void vlf_ScanPyramid::createWorkImage() {
  const std::string signature = "void " + ownerE + "::createWorkImage() const";
  const int32_t bw = paramsE.borderWidth, bh = paramsE.borderHeight;
  if (bh > 31) throw ert_Error("%s:\n borderHeightE >= 32", signature.c_str());
  // A stored negative border would make the work image smaller than the inner image written into
  // it, and the border rings would be grown outside it.
  if (bw < 0 || bh < 0) throw ert_Error("%s:\nnegative border", signature.c_str());

  const auto factor =
      static_cast<uint32_t>(static_cast<float>(scaleE * std::pow(2.0, -octaveE)) * 65536.0f);
  const int32_t octaveWidth = octaveImageE.width(), octaveHeight = octaveImageE.height();
  const auto innerSide = [factor](int32_t side) {
    if (factor == 0) return 0;
    // The largest n with n * F < side * 65536.
    return static_cast<int32_t>((int64_t{side} * 65536 - 1) / factor);
  };
  const int32_t innerWidth = octaveWidth > 0 ? innerSide(octaveWidth) : 0;
  const int32_t innerHeight = octaveHeight > 0 ? innerSide(octaveHeight) : 0;
  const int32_t width = innerWidth + 2 * bw, height = innerHeight + 2 * bh;
  workE.size(width, height);
  lineE.size(octaveWidth + 1);
  lineE.fill(0);

  // Beyond the last octave row or column the last one serves. Rows without columns (an octave
  // image halved to no width) have nothing to resample.
  for (int32_t r = 0; innerWidth > 0 && r < innerHeight; ++r) {
    const uint64_t position = uint64_t{static_cast<uint32_t>(r)} * factor;
    const auto row0 = static_cast<int32_t>(position >> 16);
    const auto phi = static_cast<uint32_t>(position & 0xFFFF);
    const uint8_t* p0 = octaveImageE.row(std::min(row0, octaveHeight - 1));
    const uint8_t* p1 = octaveImageE.row(std::min(row0 + 1, octaveHeight - 1));
    for (int32_t j = 0; j < octaveWidth; ++j) {
      lineE[j] = static_cast<uint16_t>(((65536 - phi) * p0[j] + phi * p1[j]) >> 10);
    }
    lineE[octaveWidth] = lineE[octaveWidth - 1];
    uint8_t* out = workE.row(r + bh) + bw;
    for (int32_t c = 0; c < innerWidth; ++c) {
      const uint64_t column = uint64_t{static_cast<uint32_t>(c)} * factor;
      const auto j = static_cast<int32_t>(column >> 16);
      const auto gamma = static_cast<uint64_t>(column & 0xFFFF);
      out[c] = static_cast<uint8_t>(((65536 - gamma) * lineE[j] + gamma * lineE[j + 1]) >> 22);
    }
  }

  const float softening = paramsE.borderSoftening;
  if (softening == 0 || innerWidth < 2 || innerHeight < 2) {
    for (int32_t y = 0; y < height; ++y) {
      uint8_t* row = workE.row(y);
      const bool inner = y >= bh && y < bh + innerHeight;
      for (int32_t x = 0; x < width; ++x) {
        if (!inner || x < bw || x >= bw + innerWidth) row[x] = 128;
      }
    }
    return;
  }
  const auto o = static_cast<int64_t>((1 - double{softening}) * 128 * 65536);
  const auto t = static_cast<int64_t>(double{softening} * 65536);
  const auto edge = [&](int32_t p) { return static_cast<uint8_t>((o + t * p) >> 16); };
  const auto middle = [&](int32_t a, int32_t b) {
    return static_cast<uint8_t>((2 * o + t * (a + b)) >> 17);
  };
  // Rows above and below, over the inner columns, each from its neighbour towards the inside.
  const auto growRow = [&](int32_t y, int32_t from) {
    const uint8_t* source = workE.row(from) + bw;
    uint8_t* out = workE.row(y) + bw;
    out[0] = edge(source[0]);
    for (int32_t c = 1; c + 1 < innerWidth; ++c) out[c] = middle(source[c - 1], source[c + 1]);
    out[innerWidth - 1] = edge(source[innerWidth - 1]);
  };
  for (int32_t j = 0; j < bh; ++j) {
    growRow(bh - 1 - j, bh - j);
    growRow(bh + innerHeight + j, bh + innerHeight + j - 1);
  }
  // Then columns, over the full height.
  const auto growColumn = [&](int32_t x, int32_t from) {
    workE.row(0)[x] = edge(workE.row(0)[from]);
    for (int32_t y = 1; y + 1 < height; ++y) {
      workE.row(y)[x] = middle(workE.row(y - 1)[from], workE.row(y + 1)[from]);
    }
    workE.row(height - 1)[x] = edge(workE.row(height - 1)[from]);
  };
  for (int32_t j = 0; j < bw; ++j) {
    growColumn(bw - 1 - j, bw - j);
    growColumn(bw + innerWidth + j, bw + innerWidth + j - 1);
  }
}

void vlf_ScanPyramid::createSectionIntImages() {
  const int32_t height = workE.height();
  if (paramsE.sectionHeight == 0) {
    coveredE = height;
  } else {
    if (paramsE.sectionHeight < paramsE.windowHeight) {
      throw ert_Error("%s:\nsectionHeightE (%i) too low",
                      ("void " + ownerE + "::createSectionIntImages() const").c_str(),
                      paramsE.sectionHeight);
    }
    coveredE = std::min(paramsE.sectionHeight, height);
  }
  firstRowE = 0;
  const int64_t entries = int64_t{coveredE + 1} * (workE.width() + 1);
  if (entries > INT32_MAX) ert_throwAllocationError(entries, sizeof(int32_t));
  sumE.size(static_cast<int32_t>(entries));
  sumE.fill(0);
  squaresE.size(static_cast<int32_t>(entries));
  squaresE.fill(0);
  integrateRows(0, coveredE);
}

// Each entry row is the one above plus the running sums of its work row, so a moved section
// continues the sums of the rows it dropped.
void vlf_ScanPyramid::integrateRows(int32_t from, int32_t to) {
  const int32_t stride = workE.width() + 1;
  for (int32_t y = from; y < to; ++y) {
    const int32_t entry = y + 1 - firstRowE;
    const int32_t* sumAbove = sumE.data() + int64_t{entry - 1} * stride;
    const int32_t* squaresAbove = squaresE.data() + int64_t{entry - 1} * stride;
    int32_t* sumRow = sumE.data() + int64_t{entry} * stride;
    int32_t* squaresRow = squaresE.data() + int64_t{entry} * stride;
    const uint8_t* pixels = workE.row(y);
    uint32_t rowSum = 0, rowSquares = 0;
    sumRow[0] = squaresRow[0] = 0;
    for (int32_t x = 0; x < workE.width(); ++x) {
      rowSum += pixels[x];
      rowSquares += uint32_t{pixels[x]} * pixels[x];
      sumRow[x + 1] = static_cast<int32_t>(static_cast<uint32_t>(sumAbove[x + 1]) + rowSum);
      squaresRow[x + 1] =
          static_cast<int32_t>(static_cast<uint32_t>(squaresAbove[x + 1]) + rowSquares);
    }
  }
}

void vlf_ScanPyramid::requestRows(int32_t y0, int32_t count) {
  if (paramsE.sectionHeight == 0) return;
  if (count > paramsE.sectionHeight) {
    throw ert_Error("%s:\nsectionHeightE (%i) too low", kSection, paramsE.sectionHeight);
  }
  if (y0 >= firstRowE && y0 + count <= firstRowE + coveredE) return;
  const int32_t shift = std::min(y0, workE.height() - paramsE.sectionHeight) - firstRowE;
  if (shift <= 0) throw ert_Error("%s:\nsection shift (%i) zero or negative", kSection, shift);
  const int32_t stride = workE.width() + 1;
  const int32_t kept = std::max(coveredE - shift, 0);
  // Entry row 0 becomes the row above the new first row: entry `shift` of the old section.
  if (kept > 0) {
    std::copy(sumE.begin() + int64_t{shift} * stride,
              sumE.begin() + int64_t{shift + kept + 1} * stride, sumE.begin());
    std::copy(squaresE.begin() + int64_t{shift} * stride,
              squaresE.begin() + int64_t{shift + kept + 1} * stride, squaresE.begin());
    firstRowE += shift;
    integrateRows(firstRowE + kept, firstRowE + coveredE);
  } else {
    // Nothing stays: the sums start afresh from the new first row.
    firstRowE += shift;
    std::fill(sumE.begin(), sumE.begin() + stride, 0);
    std::fill(squaresE.begin(), squaresE.begin() + stride, 0);
    integrateRows(firstRowE, firstRowE + coveredE);
  }
  if (!(y0 >= firstRowE && y0 + count <= firstRowE + coveredE)) {
    throw ert_Error("%s:\ninsufficient section shift (%i)", kSection, shift);
  }
}

vlf_Patch vlf_ScanPyramid::window(int32_t x, int32_t y) const {
  vlf_Patch patch(paramsE.windowWidth, paramsE.windowHeight, workE.width(), workE.height(),
                  workE.width() + 1);
  patch.xE = x;
  patch.yE = y;
  patch.pixelE = workE.data() + x + int64_t{y} * workE.width();
  const int64_t entry = x + int64_t{y - firstRowE} * (workE.width() + 1);
  patch.sumE = sumE.data() + entry;
  patch.squaredSumE = squaresE.data() + entry;
  return patch;
}

}  // namespace pictor
