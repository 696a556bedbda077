#include "pictor/face_toolkit/vin/int8_conv_layers.h"

#include <algorithm>
#include <climits>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/collections/object_stack.h"
#include "pictor/face_toolkit/vin/layer_schemas.h"

namespace pictor {

namespace {

// Beyond it every shift gives the same results: 0 to the right, saturation to the left.
constexpr int64_t kShiftLimit = 64;

}  // namespace

int8_t vin_requantise(int32_t sum, int32_t shift) {
  int64_t value = sum;
  if (shift > 0) {
    // Beyond 62 every 32-bit sum rounds to 0 or -0 alike.
    const int32_t bits = std::min(shift, 62);
    value = (value + (int64_t{1} << (bits - 1))) >> bits;
  } else if (shift < 0) {
    // Any sum but 0 saturates long before 2^24.
    value *= int64_t{1} << (shift < -24 ? 24 : -shift);
  }
  return static_cast<int8_t>(std::clamp<int64_t>(value, -128, 127));
}

int32_t vin_int8Dot(const int8_t* left, const int8_t* right, int64_t count) {
  // Blocks of products that cannot overflow an int32 (4096 x 2^14 < 2^31), so that the compiler
  // can widen and add them in vector registers; the blocks are added modulo 2^32.
  constexpr int64_t kBlock = 4096;
  uint32_t total = 0;
  for (int64_t begin = 0; begin < count; begin += kBlock) {
    const int64_t end = std::min(count, begin + kBlock);
    int32_t sum = 0;
    for (int64_t i = begin; i < end; ++i) sum += int32_t{left[i]} * right[i];
    total += static_cast<uint32_t>(sum);
  }
  return static_cast<int32_t>(total);
}

int32_t vin_requantShift(int32_t rExp, int32_t fExp, int32_t wExp) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(int64_t{rExp} - fExp - wExp, -kShiftLimit, kShiftLimit));
}

EBS_DEFINE_CLASS(vin_BundledConvInt8Layer);
EBS_DEFINE_CLASS(vin_BundledConvPoolInt8Layer);
EBS_DEFINE_CLASS(vin_FullInt8Layer);

void vin_BundledConvInt8Layer::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field("r exp =            ", &Self::rExpE);
  vin_describeConvFields(s);
}

void vin_BundledConvPoolInt8Layer::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field("r exp =            ", &Self::rExpE);
  vin_describeConvPoolFields(s);
}

void vin_FullInt8Layer::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field("r exp =            ", &Self::rExpE);
  vin_describeFullFields(s);
}

void vin_BundledConvInt8Layer::fwdMap(const vin_Offset& fOff, const vin_Offset& rOff,
                                      const vin_Int8Image& fImg, vin_Int8Image& rImg,
                                      ebs_ObjectStack& stack) const {
  const vin_ConvGeometry& geometry = geometryE;
  rImg.exp(rExpE);
  geometry.check(vin_PassCheck(*this, true), weightsE, fOff, rOff, fImg, rImg);
  const int64_t length = geometry.patchLength();
  ebs_StackScope scope(stack);
  auto& patch = stack.push<vin_Int8Image>();
  geometry.forEachPosition(fOff, rOff, [&](const vin_Offset& in, const vin_Offset& out) {
    geometry.samplePatch(fImg, in, patch);
    int8_t* values = rImg.row(out.y) + out.x;
    for (int32_t j = 0; j < geometry.rBundle; ++j) {
      const vin_Int8Image& kernel = weightsE[j];
      values[j] = vin_requantise(vin_int8Dot(patch.data(), kernel.data(), length),
                                 vin_requantShift(rExpE, fImg.exp(), kernel.exp()));
    }
  });
}

void vin_BundledConvPoolInt8Layer::fwdMap(const vin_Offset& fOff, const vin_Offset& rOff,
                                          const vin_Int8Image& fImg, vin_Int8Image& rImg,
                                          ebs_ObjectStack& stack) const {
  const vin_ConvPoolGeometry& geometry = geometryE;
  rImg.exp(rExpE);
  geometry.check(vin_PassCheck(*this, true), weightsE, fOff, rOff, fImg, rImg);
  const int64_t length = geometry.patchLength();
  ebs_StackScope scope(stack);
  auto& patch = stack.push<vin_Int8Image>();
  auto& maxima = stack.push<ebs_IntArr>();
  maxima.size(geometry.rBundle);
  geometry.forEachWindow(
      fOff, rOff, [&] { maxima.fill(INT32_MIN); },
      [&](const vin_Offset& in) {
        fImg.getSubImage(in, geometry.patchSize(), patch);
        for (int32_t m = 0; m < geometry.rBundle; ++m) {
          maxima[m] = std::max(maxima[m], vin_int8Dot(patch.data(), weightsE[m].data(), length));
        }
      },
      [&](const vin_Offset& out) {
        int8_t* values = rImg.row(out.y) + out.x;
        for (int32_t m = 0; m < geometry.rBundle; ++m) {
          values[m] =
              vin_requantise(maxima[m], vin_requantShift(rExpE, fImg.exp(), weightsE[m].exp()));
        }
      });
}

void vin_FullInt8Layer::fwdMap(const vin_Offset& fOff, const vin_Offset& rOff,
                               const vin_Int8Image& fImg, vin_Int8Image& rImg,
                               ebs_ObjectStack&) const {
  rImg.exp(rExpE);
  const vin_PassCheck check(*this, true);
  check.nonNegative(fAreaE, "f area");
  check.nonNegative(rAreaE, "r area");
  const int64_t length = fAreaE.count();
  check.weights(weightsE, rAreaE.count(), length);
  // The run continues across row ends and must end inside the image's values.
  const int64_t start = int64_t{fOff.y} * fImg.width() + fOff.x;
  check.require(length == 0 || (fOff.x >= 0 && fOff.y >= 0 && start + length <= fImg.valueCount()),
                "%s:\n%i values from (%i,%i) do not fit into image (%i,%i)", length, fOff.x, fOff.y,
                fImg.width(), fImg.height());
  check.inside(rOff.x, rOff.y, rAreaE.w, rAreaE.h, rImg);
  const int8_t* run = fImg.data() + start;
  int32_t b = 0;
  for (int32_t i = 0; i < rAreaE.h; ++i) {
    int8_t* values = rImg.row(rOff.y + i) + rOff.x;
    for (int32_t j = 0; j < rAreaE.w; ++j, ++b) {
      const vin_Int8Image& weights = weightsE[b];
      values[j] = vin_requantise(vin_int8Dot(run, weights.data(), length),
                                 vin_requantShift(rExpE, fImg.exp(), weights.exp()));
    }
  }
}

}  // namespace pictor
