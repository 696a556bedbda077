#include "pictor/face_toolkit/vbf/bit_image.h"

#include <algorithm>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/eim/typed_images.h"

namespace pictor {

EBS_DEFINE_CLASS(vbf_BitParam);

void vbf_BitParam::describe(ebs_Schema<Self>& s) {
  s.version(101);
  // The first layout had one radius, the outer one.
  s.dropped<int32_t>("radius =", [](Self& self, int32_t radius) {
     self.outerRadiusE = radius;
   }).until(100);
  s.field("outer radius = ", &Self::outerRadiusE).since(101);
  s.field("inner radius = ", &Self::innerRadiusE).since(101);
}

bool vbf_BitParam::equals(const ebs_Object& other) const {
  const auto* param = ebs_cast<vbf_BitParam>(&other);
  return param && param->outerRadiusE == outerRadiusE && param->innerRadiusE == innerRadiusE;
}

void vbf_BitImage::size(int32_t newWidth, int32_t newHeight) {
  width = newWidth;
  height = newHeight;
  wordRows = (height + 31) / 32;
  words.assign(static_cast<size_t>(wordRows) * width, 0);
}

uint32_t vbf_BitImage::windowWord(int32_t y, int32_t column) const {
  const int32_t k = y >> 5;
  const int32_t m = y & 31;
  if (k >= wordRows) return 0;
  if (m == 0) return word(k, column);
  const uint32_t upper = word(k, column) >> m;
  return k + 1 < wordRows ? upper | (word(k + 1, column) << (32 - m)) : upper;
}

uint32_t vbf_BitImage::movedWindowWord(uint32_t old, int32_t y, int32_t step,
                                       int32_t column) const {
  const int32_t m = y & 31;
  const int32_t k = (y >> 5) + (m != 0 ? 1 : 0);
  if (k >= wordRows) return vbf_shiftDown(old, static_cast<uint32_t>(step));
  if (m == 0) return word(k, column);
  return (word(k, column) << (32 - m)) | vbf_shiftDown(old, static_cast<uint32_t>(step));
}

// Row t of the rolling integral holds the sums of the image framed by `outer` zero pixels on
// every side, over the framed rows above t and the framed columns left of each entry. A box of
// radius r centred on pixel (x, y) is then the four-entry difference of rows y + outer - r and
// y + outer + r + 1 at columns x + outer - r and x + outer + r + 1.
void vbf_setBits(const uint8_t* pixels, int32_t stride, int32_t width, int32_t height,
                 const vbf_BitParam& param, int32_t left, int32_t top, vbf_BitImage& bits,
                 std::vector<uint32_t>& ring) {
  const int32_t outer = param.outerRadiusE;
  const int32_t inner = param.innerRadiusE;
  const uint32_t outerSide = 2 * outer + 1;
  const uint32_t innerSide = 2 * inner + 1;
  const uint32_t outerArea = outerSide * outerSide;
  const uint32_t innerArea = innerSide * innerSide;
  const int32_t length = width + 2 * outer + 1;
  const int32_t ringRows = 2 * outer + 2;
  ring.assign(static_cast<size_t>(ringRows) * length, 0);
  const auto rowOf = [&](int32_t t) {
    return ring.data() + static_cast<size_t>(t % ringRows) * length;
  };

  for (int32_t t = outer + 1; t <= height + 2 * outer; ++t) {
    uint32_t* row = rowOf(t);
    const uint32_t* above = rowOf(t - 1);
    const int32_t source = t - outer - 1;
    if (source < height) {
      const uint8_t* pixel = pixels + static_cast<int64_t>(source) * stride;
      uint32_t run = 0;
      for (int32_t u = 0; u <= outer; ++u) row[u] = above[u];
      for (int32_t x = 0; x < width; ++x) {
        run += pixel[x];
        row[outer + 1 + x] = above[outer + 1 + x] + run;
      }
      for (int32_t u = outer + 1 + width; u < length; ++u) row[u] = above[u] + run;
    } else {
      std::copy(above, above + length, row);
    }

    const int32_t y = t - 2 * outer - 1;
    if (y < 0) continue;
    const uint32_t* outerTop = rowOf(y);
    const uint32_t* innerTop = rowOf(y + outer - inner);
    const uint32_t* innerBottom = rowOf(y + outer + inner + 1);
    const int32_t bitRow = top + y;
    uint32_t* words = bits.words.data() + static_cast<size_t>(bitRow >> 5) * bits.width + left;
    const uint32_t bit = 1u << (bitRow & 31);
    for (int32_t x = 0; x < width; ++x) {
      const int32_t a = x + outer - inner;
      const int32_t b = x + outer + inner + 1;
      const uint32_t outerSum = row[x + outerSide] - row[x] - outerTop[x + outerSide] + outerTop[x];
      const uint32_t innerSum = innerBottom[b] - innerBottom[a] - innerTop[b] + innerTop[a];
      if (innerSum * outerArea > outerSum * innerArea) words[x] |= bit;
    }
  }
}

void vbf_halveImage(eim_ByteImage& image) {
  const int32_t width = image.width() / 2;
  const int32_t height = image.height() / 2;
  const int32_t sourceWidth = image.width();
  uint8_t* data = image.data();
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* upper = data + int64_t{2 * y} * sourceWidth;
    const uint8_t* lower = upper + sourceWidth;
    uint8_t* out = data + int64_t{y} * width;
    for (int32_t x = 0; x < width; ++x) {
      out[x] = static_cast<uint8_t>(
          (upper[2 * x] + upper[2 * x + 1] + lower[2 * x] + lower[2 * x + 1] + 2) >> 2);
    }
  }
  // Rows are written no later than they are read, so the pixels stay in place.
  image.size(width, height);
}

namespace {

// One line of the sharpening filter, `count` values `pitch` apart.
template <class In>
void sharpenLine(const In* in, uint8_t* out, int32_t count, int32_t pitch) {
  if (count < 5) {
    for (int32_t j = 0; j < count; ++j) out[j * pitch] = in[j * pitch];
    return;
  }
  for (int32_t j = 2; j < count - 2; ++j) {
    const auto p = [&](int32_t i) { return static_cast<int32_t>(in[i * pitch]); };
    int32_t v = 2 * (p(j - 1) + 3 * p(j) + p(j + 1)) - p(j - 2) - p(j + 2);
    v = std::min(std::max(v, 0) >> 3, 255);
    out[j * pitch] = static_cast<uint8_t>(v);
  }
  out[0] = out[pitch] = out[2 * pitch];
  out[(count - 1) * pitch] = out[(count - 2) * pitch] = out[(count - 3) * pitch];
}

}  // namespace

void vbf_preFilter(const eim_ByteImage& source, eim_ByteImage& target) {
  const int32_t width = source.width();
  const int32_t height = source.height();
  eim_ByteImage rows(width, height);
  for (int32_t y = 0; y < height; ++y) sharpenLine(source.row(y), rows.row(y), width, 1);
  target.size(width, height);
  target.fill(0);
  for (int32_t x = 0; x < width; ++x) {
    sharpenLine(rows.data() + x, target.data() + x, height, width);
  }
}

int32_t vbf_resampledSize(int32_t size, uint32_t step) {
  const uint64_t span = uint64_t{static_cast<uint32_t>(std::max(size, 0))} << 16;
  uint64_t count = span / step;
  if (count > 0 && count * step >= span) --count;
  return static_cast<int32_t>(std::min<uint64_t>(count, INT32_MAX));
}

void vbf_resample(const eim_ByteImage& source, uint32_t step, int32_t width, int32_t height,
                  uint8_t* target, int32_t targetStride, ert_TmplArr<uint16_t>& rowBuffer) {
  const int32_t sourceWidth = source.width();
  const int32_t lastRow = source.height() - 1;
  rowBuffer.size(sourceWidth + 1);
  uint16_t* buffer = rowBuffer.data();
  for (int32_t j = 0; j < height; ++j) {
    const uint64_t fy = uint64_t{static_cast<uint32_t>(j)} * step;
    const uint32_t f = fy & 0xFFFF;
    const auto y0 = static_cast<int32_t>(fy >> 16);
    const uint8_t* upper = source.row(y0);
    const uint8_t* lower = source.row(std::min(y0 + 1, lastRow));
    for (int32_t x = 0; x < sourceWidth; ++x) {
      buffer[x] = static_cast<uint16_t>(((0x10000u - f) * upper[x] + f * lower[x]) >> 10);
    }
    // Enlarging reaches the last column with a fraction; it pairs with itself.
    buffer[sourceWidth] = sourceWidth > 0 ? buffer[sourceWidth - 1] : 0;
    uint8_t* out = target + int64_t{j} * targetStride;
    for (int32_t i = 0; i < width; ++i) {
      const uint64_t fx = uint64_t{static_cast<uint32_t>(i)} * step;
      const uint32_t e = fx & 0xFFFF;
      const auto c = static_cast<uint32_t>(fx >> 16);
      out[i] =
          static_cast<uint8_t>((((0x10000u - e) * buffer[c] + e * buffer[c + 1]) >> 22) & 0xFF);
    }
  }
}

}  // namespace pictor
