#include "pictor/face_toolkit/vlf/patch.h"

#include <algorithm>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/eim/typed_images.h"

namespace pictor {

EBS_DEFINE_VALUE_CLASS(vlf_PatchSize);

void vlf_PatchSize::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("width =           ", &Self::widthE);
  s.field("height =          ", &Self::heightE);
  s.reader(&Self::readSize);
}

// Text may also give a size as "( width, height )", without class header.
void vlf_PatchSize::readSize(esm_InStream& in) {
  if (in.isText() && in.match("(")) {
    widthE = in.value<int32_t>();
    in.expect(",");
    heightE = in.value<int32_t>();
    in.expect(")");
    return;
  }
  readListed(in);
}

EBS_DEFINE_VALUE_CLASS(vlf_Patch);

void vlf_Patch::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("width =     ", &Self::widthE);
  s.field("height =    ", &Self::heightE);
  s.field("img width = ", &Self::imgWidthE);
  s.field("img height = ", &Self::imgHeightE);
  s.field("int width = ", &Self::intWidthE);
  s.field("x =         ", &Self::xE);
  s.field("y =         ", &Self::yE);
  s.field("stride =    ", &Self::strideE);
  s.afterRead([](Self& self) {
    self.pixelE = nullptr;
    self.sumE = nullptr;
    self.squaredSumE = nullptr;
  });
}

// Pieces as wide as the box, or vcf_kMaxBoxPixels wide for a box wider than that, and as high as
// that many pixels allow.
uint64_t vlf_Patch::squaredSumInPieces(int32_t x, int32_t y, int32_t w, int32_t h) const {
  const auto pieceWidth = static_cast<int32_t>(std::min<int64_t>(w, vcf_kMaxBoxPixels));
  const auto pieceHeight = static_cast<int32_t>(vcf_kMaxBoxPixels / pieceWidth);
  uint64_t sum = 0;
  for (int64_t top = 0; top < h; top += pieceHeight) {
    const auto height = static_cast<int32_t>(std::min<int64_t>(pieceHeight, h - top));
    for (int64_t left = 0; left < w; left += pieceWidth) {
      const auto width = static_cast<int32_t>(std::min<int64_t>(pieceWidth, w - left));
      sum +=
          squaredBox(x + static_cast<int32_t>(left), y + static_cast<int32_t>(top), width, height);
    }
  }
  return sum;
}

void vlf_Patch::init(const eim_ByteImage& image, ebs_IntArr& sum, ebs_IntArr& squaredSum) {
  widthE = imgWidthE = image.width();
  heightE = imgHeightE = image.height();
  intWidthE = widthE + 1;
  xE = yE = 0;
  strideE = 1;
  const int32_t entries = ert_sizeProduct(intWidthE, heightE + 1);
  sum.size(entries);
  squaredSum.size(entries);
  vlf_integralImagesRaw(image.data(), widthE, widthE, heightE, sum.data(), squaredSum.data());
  pixelE = image.data();
  sumE = sum.data();
  squaredSumE = squaredSum.data();
}

bool vlf_Patch::move(int32_t dx, int32_t dy) {
  const int32_t x = xE + dx;
  const int32_t y = yE + dy;
  if (x < 0 || x + widthE > imgWidthE || y < 0 || y + heightE > imgHeightE) return false;
  xE = x;
  yE = y;
  pixelE += dx + int64_t{dy} * imgWidthE;
  sumE += dx + int64_t{dy} * intWidthE;
  squaredSumE += dx + int64_t{dy} * intWidthE;
  return true;
}

bool vlf_Patch::shiftRight() {
  if (xE + widthE >= imgWidthE) return false;
  ++xE;
  ++pixelE;
  ++sumE;
  ++squaredSumE;
  return true;
}

void vlf_Patch::setSize(const vlf_PatchSize& size, const eim_ByteImage& image,
                        const eim_IntImage& sum, const eim_IntImage&) {
  widthE = size.widthE;
  heightE = size.heightE;
  imgWidthE = image.width();
  imgHeightE = image.height();
  intWidthE = sum.width();
}

void vlf_Patch::place(int32_t x, int32_t y, const eim_ByteImage& image, const eim_IntImage& sum,
                      const eim_IntImage& squaredSum) {
  xE = x;
  yE = y;
  pixelE = image.data() + x + int64_t{y} * imgWidthE;
  sumE = sum.data() + x + int64_t{y} * intWidthE;
  squaredSumE = squaredSum.data() + x + int64_t{y} * intWidthE;
}

void vlf_integralImagesRaw(const uint8_t* pixels, int32_t stride, int32_t width, int32_t height,
                           int32_t* sum, int32_t* squaredSum) {
  const int64_t rowLength = int64_t{width} + 1;
  for (int64_t i = 0; i < rowLength; ++i) sum[i] = squaredSum[i] = 0;
  for (int32_t y = 0; y < height; ++y, pixels += stride) {
    const int32_t* sumAbove = sum + y * rowLength;
    const int32_t* squaredAbove = squaredSum + y * rowLength;
    int32_t* sumRow = sum + (y + 1) * rowLength;
    int32_t* squaredRow = squaredSum + (y + 1) * rowLength;
    sumRow[0] = squaredRow[0] = 0;
    uint32_t rowSum = 0, rowSquares = 0;
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t pixel = pixels[x];
      rowSum += pixel;
      rowSquares += pixel * pixel;
      sumRow[x + 1] = static_cast<int32_t>(static_cast<uint32_t>(sumAbove[x + 1]) + rowSum);
      squaredRow[x + 1] =
          static_cast<int32_t>(static_cast<uint32_t>(squaredAbove[x + 1]) + rowSquares);
    }
  }
}

void vlf_integralImages(const eim_ByteImage& image, eim_IntImage& sum, eim_IntImage& squaredSum) {
  sum.size(image.width() + 1, image.height() + 1);
  squaredSum.size(image.width() + 1, image.height() + 1);
  vlf_integralImagesRaw(image.data(), image.width(), image.width(), image.height(), sum.data(),
                        squaredSum.data());
}

}  // namespace pictor
