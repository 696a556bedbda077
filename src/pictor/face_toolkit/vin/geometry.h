// Where the network layers read and write. A float layer and its 8-bit twin share one geometry and
// differ in their arithmetic alone.
//
// Sizes and steps come from files, so a pass first checks them: every count and step must be at
// least 0, there must be as many weights as the geometry reads, each with at least the values it
// reads, and every value that the pass reads or writes must lie inside its image. The checks throw
// ert_Error under the pass's signature before anything is written. Extents are computed in 64
// bits.
//
// The convolutions leave their input to the patch copies, as the copies check it themselves: a
// patch beyond the input fails there, under the copy's signature, after the positions before it
// have been written. Only an input extent past the int32 range is refused at once, since the
// positions would wrap onto other columns.
#pragma once

#include <climits>
#include <cstdint>
#include <string>

#include "pictor/face_toolkit/ebs/object.h"
#include "pictor/face_toolkit/vin/image.h"

namespace pictor {

// a x b for the extents of a pass, a and b at least 0. Anything beyond the int32 range fails the
// checks, so the product saturates at 2^40 instead of wrapping: sizes and steps from a file can
// multiply to more than 64 bits hold.
inline int64_t vin_extent(int64_t a, int64_t b) {
  constexpr int64_t kFar = int64_t{1} << 40;
  if (a == 0 || b == 0) return 0;
  return a > kFar / b ? kFar : a * b;
}

inline int64_t vin_valueCount(const vin_Image& image) { return image.size(); }
inline int64_t vin_valueCount(const vin_Int8Image& image) { return image.valueCount(); }

// The checks of one pass of one layer.
class vin_PassCheck {
 public:
  vin_PassCheck(const ebs_Object& layer, bool int8) : layerE(layer), int8E(int8) {}

  // "void <class>::fwdMap( ... ) const".
  std::string signature() const;

  // A block of w x h values at (x, y) inside the image; an empty block is always inside.
  template <class Image>
  void inside(int64_t x, int64_t y, int64_t w, int64_t h, const Image& image) const {
    if (w == 0 || h == 0) return;
    if (x >= 0 && y >= 0 && w > 0 && h > 0 && x + w <= image.width() && y + h <= image.height()) {
      return;
    }
    vin_requireInside(signature().c_str(), x, y, w, h, image.width(), image.height());
  }

  template <class... Args>
  void require(bool holds, const char* format, const Args&... args) const {
    if (!holds) throw ert_Error(format, signature(), args...);
  }

  void nonNegative(const vin_ImageSize& size, const char* name) const;
  void nonNegative(const ets_Int2DVec& step, const char* name) const;
  void nonNegative(int32_t count, const char* name) const;

  // At least `count` weight images, each of at least `length` values: a pass reads `length`
  // values of each of the first `count` and nothing beyond.
  template <class Arr>
  void weights(const Arr& weights, int64_t count, int64_t length) const {
    require(weights.size() >= count, "%s:\n%i weight images, %i needed", weights.size(), count);
    for (int32_t i = 0; i < count; ++i) {
      require(vin_valueCount(weights[i]) >= length, "%s:\nweight image %i has %i values, %i needed",
              i, vin_valueCount(weights[i]), length);
    }
  }

  // An input block read by patch copies, which check that it lies inside; past the int32 range
  // its positions would wrap, so such a block is refused here.
  template <class Image>
  void reachable(int64_t x, int64_t y, int64_t w, int64_t h, const Image& image) const {
    if (w == 0 || h == 0) return;
    if (x + w <= INT32_MAX && y + h <= INT32_MAX) return;
    vin_requireInside(signature().c_str(), x, y, w, h, image.width(), image.height());
  }

 private:
  const ebs_Object& layerE;
  bool int8E;
};

// The bundled convolution: r size positions, step pixels apart; at each, every one of r bundle
// kernels of kernel size pixels of f bundle channels, taps kernel spacing pixels apart.
struct vin_ConvGeometry {
  int32_t fBundle = 0;
  int32_t rBundle = 0;
  vin_ImageSize kernelSize;
  ets_Int2DVec kernelSpacing{1, 1};
  ets_Int2DVec step{1, 1};
  vin_ImageSize rSize;

  // A patch holds the kernel's taps with their channels: (kernel width x f bundle) x kernel height.
  vin_ImageSize patchSize() const { return {kernelSize.w * fBundle, kernelSize.h}; }
  int64_t patchLength() const { return int64_t{kernelSize.w} * fBundle * kernelSize.h; }
  bool densePatch() const { return kernelSpacing.x == 1 && kernelSpacing.y == 1; }

  template <class Image, class Arr>
  void check(const vin_PassCheck& check, const Arr& kernels, const vin_Offset& fOff,
             const vin_Offset& rOff, const Image& fImg, const Image& rImg) const {
    checkSizes(check);
    check.weights(kernels, rBundle, patchLength());
    if (rSize.w == 0 || rSize.h == 0) return;
    // Empty kernels still give every output its value (0).
    check.inside(rOff.x, rOff.y, int64_t{rSize.w} * rBundle, rSize.h, rImg);
    if (patchLength() == 0) return;
    const int64_t tapColumns =
        vin_extent(fBundle, vin_extent(kernelSize.w - 1, kernelSpacing.x) + 1);
    const int64_t tapRows = vin_extent(kernelSize.h - 1, kernelSpacing.y) + 1;
    check.reachable(fOff.x, fOff.y,
                    vin_extent(vin_extent(rSize.w - 1, step.x), fBundle) + tapColumns,
                    vin_extent(rSize.h - 1, step.y) + tapRows, fImg);
  }

  // visit(input position, output position) for every output pixel, row by row.
  template <class Visit>
  void forEachPosition(const vin_Offset& fOff, const vin_Offset& rOff, Visit visit) const {
    const auto at = [&](int32_t i, int32_t c) {
      return vin_Offset(fOff.x + static_cast<int32_t>(int64_t{c} * step.x * fBundle),
                        fOff.y + static_cast<int32_t>(int64_t{i} * step.y));
    };
    if (rBundle == 0) {
      // Without kernels nothing is written, and the checks leave r size unbounded, so walking
      // every position could take 2^62 patch copies. A patch beyond the input must still fail
      // as it would with kernels, and the first such patch in row order lies in the first row
      // or, when that row fits, in the first column: only those are copied.
      if (rSize.w == 0 || rSize.h == 0) return;
      const int32_t columns = int64_t{step.x} * fBundle == 0 ? 1 : rSize.w;
      for (int32_t c = 0; c < columns; ++c) visit(at(0, c), rOff);
      const int32_t rows = step.y == 0 ? 1 : rSize.h;
      for (int32_t i = 1; i < rows; ++i) visit(at(i, 0), rOff);
      return;
    }
    // Positions are computed from the indices, so that none lies beyond the checked extent.
    for (int32_t i = 0; i < rSize.h; ++i) {
      for (int32_t c = 0; c < rSize.w; ++c)
        visit(at(i, c), vin_Offset(rOff.x + c * rBundle, rOff.y + i));
    }
  }

  // The kernel's taps at the input position, with their channels.
  template <class Image>
  void samplePatch(const Image& fImg, const vin_Offset& in, Image& patch) const {
    if (densePatch()) {
      fImg.getSubImage(in, patchSize(), patch);
    } else {
      fImg.getSubImage(in, kernelSpacing, kernelSize, fBundle, patch);
    }
  }

 private:
  void checkSizes(const vin_PassCheck& check) const;
};

// The convolution with max pooling: pool steps windows, each the maximum per kernel of pool size
// convolutions. Inside a window the convolutions lie conv step.x image columns and one row apart;
// windows follow each other pool size.w x conv step.x columns and pool size.h x conv step.y rows
// apart. Patches are dense.
struct vin_ConvPoolGeometry {
  int32_t fBundle = 0;
  int32_t rBundle = 0;
  vin_ImageSize kernelSize;
  ets_Int2DVec convStep{1, 1};
  vin_ImageSize poolSize;
  vin_ImageSize poolSteps;

  vin_ImageSize patchSize() const { return {kernelSize.w * fBundle, kernelSize.h}; }
  int64_t patchLength() const { return int64_t{kernelSize.w} * fBundle * kernelSize.h; }

  template <class Image, class Arr>
  void check(const vin_PassCheck& check, const Arr& kernels, const vin_Offset& fOff,
             const vin_Offset& rOff, const Image& fImg, const Image& rImg) const {
    checkSizes(check);
    check.weights(kernels, rBundle, patchLength());
    if (poolSteps.w == 0 || poolSteps.h == 0) return;
    check.inside(rOff.x, rOff.y, int64_t{poolSteps.w} * rBundle, poolSteps.h, rImg);
    if (poolSize.w == 0 || poolSize.h == 0 || patchLength() == 0) return;
    const int64_t lastColumn = vin_extent(vin_extent(poolSize.w, poolSteps.w) - 1, convStep.x);
    const int64_t lastRow =
        vin_extent(vin_extent(poolSize.h, convStep.y), poolSteps.h - 1) + poolSize.h - 1;
    check.reachable(fOff.x, fOff.y, lastColumn + patchSize().w, lastRow + kernelSize.h, fImg);
  }

  // For every window: start(), then conv(input position) for each of its convolutions, then
  // finish(output position).
  template <class Start, class Conv, class Finish>
  void forEachWindow(const vin_Offset& fOff, const vin_Offset& rOff, Start start, Conv conv,
                     Finish finish) const {
    const auto window = [&](int32_t i, int32_t w, const vin_Offset& out) {
      start();
      for (int32_t j = 0; j < poolSize.h; ++j) {
        const int64_t y = int64_t{poolSize.h} * convStep.y * i + j;
        for (int32_t k = 0; k < poolSize.w; ++k) {
          const int64_t x = (int64_t{poolSize.w} * w + k) * convStep.x;
          conv(vin_Offset(fOff.x + static_cast<int32_t>(x), fOff.y + static_cast<int32_t>(y)));
        }
      }
      finish(out);
    };
    if (rBundle == 0) {
      // Without kernels nothing is written, and the checks leave pool steps unbounded. As for
      // the plain convolution, only the windows that can hold the first patch beyond the input
      // are copied: the first row of windows and, when it fits, the first column.
      if (poolSteps.w == 0 || poolSteps.h == 0) return;
      const int32_t columns = int64_t{poolSize.w} * convStep.x == 0 ? 1 : poolSteps.w;
      for (int32_t w = 0; w < columns; ++w) window(0, w, rOff);
      const int32_t rows = int64_t{poolSize.h} * convStep.y == 0 ? 1 : poolSteps.h;
      for (int32_t i = 1; i < rows; ++i) window(i, 0, rOff);
      return;
    }
    for (int32_t i = 0; i < poolSteps.h; ++i) {
      for (int32_t w = 0; w < poolSteps.w; ++w)
        window(i, w, vin_Offset(rOff.x + w * rBundle, rOff.y + i));
    }
  }

 private:
  void checkSizes(const vin_PassCheck& check) const;
};

// Max pooling per channel: steps windows of pool area pixels of f bundle channels, step pixels
// apart.
struct vin_MaxPoolGeometry {
  int32_t fBundle = 0;
  vin_ImageSize poolArea;
  ets_Int2DVec step{0, 0};
  vin_ImageSize steps;

  template <class Image>
  void check(const vin_PassCheck& check, const vin_Offset& fOff, const vin_Offset& rOff,
             const Image& fImg, const Image& rImg) const {
    checkSizes(check);
    if (steps.w == 0 || steps.h == 0 || fBundle == 0) return;
    check.inside(rOff.x, rOff.y, int64_t{steps.w} * fBundle, steps.h, rImg);
    if (poolArea.w == 0 || poolArea.h == 0) return;
    check.inside(
        fOff.x, fOff.y,
        vin_extent(vin_extent(steps.w - 1, step.x), fBundle) + vin_extent(poolArea.w, fBundle),
        vin_extent(steps.h - 1, step.y) + poolArea.h, fImg);
  }

  // visit(window start, output position) for every window, row by row.
  template <class Visit>
  void forEachWindow(const vin_Offset& fOff, const vin_Offset& rOff, Visit visit) const {
    // Without channels nothing is written; the checks leave steps unbounded then.
    if (fBundle == 0) return;
    for (int32_t i = 0; i < steps.h; ++i) {
      for (int32_t j = 0; j < steps.w; ++j) {
        visit(vin_Offset(fOff.x + static_cast<int32_t>(int64_t{j} * step.x * fBundle),
                         fOff.y + static_cast<int32_t>(int64_t{i} * step.y)),
              vin_Offset(rOff.x + j * fBundle, rOff.y + i));
      }
    }
  }

 private:
  void checkSizes(const vin_PassCheck& check) const;
};

// The per-pixel normalisation: x bundles pixels of f bundle channels in each of r area.h rows.
struct vin_BundleRows {
  vin_ImageSize rArea;
  int32_t fBundle = 0;
  int32_t xBundles = 0;

  template <class Image>
  void check(const vin_PassCheck& check, const vin_Offset& fOff, const vin_Offset& rOff,
             const Image& fImg, const Image& rImg) const {
    check.nonNegative(rArea, "r area");
    check.nonNegative(fBundle, "f bundle");
    check.nonNegative(xBundles, "x bundles");
    const int64_t columns = int64_t{xBundles} * fBundle;
    check.inside(fOff.x, fOff.y, columns, rArea.h, fImg);
    check.inside(rOff.x, rOff.y, columns, rArea.h, rImg);
  }

  // visit(input values, output values) for every bundle.
  template <class Value, class Visit>
  void forEachBundle(const vin_Offset& fOff, const vin_Offset& rOff, const Value* fValues,
                     int32_t fWidth, Value* rValues, int32_t rWidth, Visit visit) const {
    // Without values nothing is written; the checks leave the rows unbounded then.
    if (xBundles == 0 || fBundle == 0) return;
    for (int32_t i = 0; i < rArea.h; ++i) {
      const Value* in = fValues + int64_t{fOff.y + i} * fWidth + fOff.x;
      Value* out = rValues + int64_t{rOff.y + i} * rWidth + rOff.x;
      for (int32_t b = 0; b < xBundles; ++b, in += fBundle, out += fBundle) visit(in, out);
    }
  }
};

// A member of a layer's geometryE as a stream field of the layer.
template <class Layer, class Geometry, class Value>
auto vin_inGeometry(Value Geometry::*member) {
  return [member](Layer& layer) -> Value& { return layer.geometryE.*member; };
}

// The element-wise layers: the r area block, read and written value by value.
template <class Image>
void vin_checkBlock(const vin_PassCheck& check, const vin_ImageSize& area, const vin_Offset& fOff,
                    const vin_Offset& rOff, const Image& fImg, const Image& rImg) {
  check.nonNegative(area, "r area");
  check.inside(fOff.x, fOff.y, area.w, area.h, fImg);
  check.inside(rOff.x, rOff.y, area.w, area.h, rImg);
}

// out(rOff + (j, i)) = f(in(fOff + (j, i)), j, i) over the block.
template <class Image, class Function>
void vin_mapBlock(const vin_ImageSize& area, const vin_Offset& fOff, const vin_Offset& rOff,
                  const Image& fImg, Image& rImg, Function f) {
  for (int32_t i = 0; i < area.h; ++i) {
    const auto* in = fImg.row(fOff.y + i) + fOff.x;
    auto* out = rImg.row(rOff.y + i) + rOff.x;
    for (int32_t j = 0; j < area.w; ++j) out[j] = f(in[j], j, i);
  }
}

// A bias holds one value for each element of the block, by its own width.
template <class Image>
void vin_checkBias(const vin_PassCheck& check, const vin_ImageSize& area, const Image& bias) {
  check.require(area.w == 0 || area.h == 0 || (bias.width() >= area.w && bias.height() >= area.h),
                "%s:\nbias (%ix%i) is smaller than r area (%ix%i)", bias.width(), bias.height(),
                area.w, area.h);
}

}  // namespace pictor
