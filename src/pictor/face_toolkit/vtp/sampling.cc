#include "pictor/face_toolkit/vtp/sampling.h"

#include <algorithm>
#include <cmath>

#include "pictor/face_toolkit/eim/rgb_byte_image.h"
#include "pictor/face_toolkit/eim/typed_images.h"

namespace pictor {
namespace {

constexpr float kInset = 0.51f;

// The four neighbours of a position and the weights of the right and lower ones.
struct BilinearCell {
  int32_t u = 0;
  int32_t v = 0;
  float fx = 0;
  float fy = 0;

  template <class Pixel, class Value>
  float blend(const eim_TmplImage<Pixel>& image, Value value) const {
    const float lower = fx * value(image.at(u, v)) + (1 - fx) * value(image.at(u - 1, v));
    const float upper = fx * value(image.at(u, v - 1)) + (1 - fx) * value(image.at(u - 1, v - 1));
    return fy * lower + (1 - fy) * upper;
  }
};

BilinearCell cellAt(const eim_Image& image, const ets_Float2DVec& pos) {
  const auto axis = [](float coordinate, int32_t size, int32_t& index, float& fraction) {
    // A coordinate that is no number (a degenerate texture map) is held like one below the image,
    // rather than turning into an index outside it.
    const float clamped =
        std::isnan(coordinate) ? kInset : std::max(std::min(coordinate, size - kInset), kInset);
    index = std::min(static_cast<int32_t>(std::lrint(clamped)), size - 1);
    fraction = clamped - index + 0.5f;
  };
  BilinearCell cell;
  axis(pos.x, image.width(), cell.u, cell.fx);
  axis(pos.y, image.height(), cell.v, cell.fy);
  return cell;
}

bool tooSmall(const eim_Image& image) { return image.width() < 2 || image.height() < 2; }

[[noreturn]] void throwUnsupported(const char* signature) {
  throw ert_Error("%s:\neim_ByteImage or eim_RGBByteImage required", signature);
}

}  // namespace

ets_Float3DVec vtp_rgbVec(const eim_Image& image, const ets_Float2DVec& pos) {
  constexpr const char* kSignature =
      "uint32 vtp_rgbVec( const eim_Image& imageA, const ets_Float2DVec& posA )";
  // An image too small to sample gives 0 whatever its class.
  if (tooSmall(image)) return {};
  const auto* grey = ebs_cast<eim_ByteImage>(&image);
  const auto* colour = ebs_cast<eim_RGBByteImage>(&image);
  if (!grey && !colour) throwUnsupported(kSignature);
  const BilinearCell cell = cellAt(image, pos);
  if (grey) {
    const float value = cell.blend(*grey, [](uint8_t p) { return float(p); });
    return {value, value, value};
  }
  return {cell.blend(*colour, [](const ebs_RGBByte& p) { return float(p.r); }),
          cell.blend(*colour, [](const ebs_RGBByte& p) { return float(p.g); }),
          cell.blend(*colour, [](const ebs_RGBByte& p) { return float(p.b); })};
}

float vtp_floatPixel(const eim_Image& image, const ets_Float2DVec& pos) {
  constexpr const char* kSignature =
      "float vtp_floatPixel( const eim_Image& imageA, const ets_Float2DVec& posA )";
  if (tooSmall(image)) return 0;
  const auto* grey = ebs_cast<eim_ByteImage>(&image);
  const auto* colour = ebs_cast<eim_RGBByteImage>(&image);
  if (!grey && !colour) throwUnsupported(kSignature);
  if (grey) return cellAt(image, pos).blend(*grey, [](uint8_t p) { return float(p); });
  const ets_Float3DVec rgb = vtp_rgbVec(image, pos);
  return (rgb.x + rgb.y + rgb.z) * 0.33333f;
}

}  // namespace pictor
