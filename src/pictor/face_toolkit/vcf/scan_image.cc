#include "pictor/face_toolkit/vcf/scan_image.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/eim/segm_lc_byte_image.h"
#include "pictor/face_toolkit/vcf/specs.h"

namespace pictor {
namespace {

constexpr const char* kAssign = "ebs_Object& vcf_Image3C::operator=( const ebs_Object& objectA )";
constexpr const char* kCreate = "void vcf_Image3C::create( .... )";

constexpr int32_t kGrey = 128;
constexpr int32_t kOne = 65536;  // one source pixel in the fixed-point positions
// A tile image holds at most this many pixels (its integral images then take 512 MiB); an image
// assigned from a picture at most what its byte array can hold.
constexpr int64_t kMaxTilePixels = int64_t{1} << 24;
constexpr int64_t kMaxPixels = INT32_MAX / 3;

// Scales below this reduce in 32-bit sums: 256 * 255 * (m + 2)^2 < 2^31.
constexpr float kNarrowSumLimit = 100;

int32_t roundToInt(double value) { return base::SaturatingCast<int32_t>(std::nearbyint(value)); }

// Rows of a luma/chroma image as Y, U, V triples at luma resolution. Chroma comes from the chroma
// pixel that covers each luma pixel, whatever the planes' size ratio.
class ColourRows {
 public:
  ColourRows(const eim_SegmLCByteImage& image, const ets_IntRect& section)
      : imageE(image), sectionE(section) {
    const int32_t ratio = image.log2SizeRatio();
    const int32_t chromaWidth = image.uvImage().width();
    chromaColumnE.resize(section.width());
    for (int32_t i = 0; i < section.width(); ++i) {
      const int32_t x = (section.x1() + i + image.uvOffsetX()) >> ratio;
      chromaColumnE[i] = std::clamp(x, 0, std::max(chromaWidth - 1, 0));
    }
  }

  // Row `row` of the section, three bytes per pixel.
  void fetch(int32_t row, uint8_t* out) const {
    const int32_t y = sectionE.y1() + row;
    const uint8_t* luma = imageE.yImage().row(y) + sectionE.x1();
    const int32_t chromaRow = std::clamp((y + imageE.uvOffsetY()) >> imageE.log2SizeRatio(), 0,
                                         std::max(imageE.uvImage().height() - 1, 0));
    const ebs_UVByte* chroma = imageE.uvImage().row(chromaRow);
    for (int32_t i = 0; i < sectionE.width(); ++i) {
      const ebs_UVByte& uv = chroma[chromaColumnE[i]];
      out[3 * i] = luma[i];
      out[3 * i + 1] = uv.u;
      out[3 * i + 2] = uv.v;
    }
  }

 private:
  const eim_SegmLCByteImage& imageE;
  ets_IntRect sectionE;
  std::vector<int32_t> chromaColumnE;
};

// One source pixel's share of a box, in 1/256.
struct Share {
  int32_t source;
  int32_t weight;
};

// The boxes of a reduction along one axis: destination pixel j covers source positions
// [j step, (j + 1) step) in 1/65536 pixels; a partly covered pixel at a box's end has the weight of
// its covered part and gives the rest to the next box. Sources stop at the last one. Box j's shares
// are shares[first[j]] up to shares[first[j + 1]].
struct Boxes {
  std::vector<Share> shares;
  std::vector<int32_t> first;

  Boxes(int32_t count, int64_t step, int32_t sources) {
    const auto endWeight = [](int64_t position) {
      return static_cast<int32_t>(((position & (kOne - 1)) + 128) >> 8);
    };
    for (int32_t j = 0; j < count; ++j) {
      first.push_back(static_cast<int32_t>(shares.size()));
      const int64_t start = j * step, end = (j + 1) * step;
      const int64_t firstSource = start >> 16, lastSource = end >> 16;
      const auto add = [&](int64_t source, int32_t weight) {
        if (weight > 0) {
          shares.push_back({static_cast<int32_t>(std::min<int64_t>(source, sources - 1)), weight});
        }
      };
      add(firstSource, 256 - endWeight(start));
      for (int64_t k = firstSource + 1; k < lastSource; ++k) add(k, 256);
      if (lastSource > firstSource) add(lastSource, endWeight(end));
    }
    first.push_back(static_cast<int32_t>(shares.size()));
  }

  const Share* begin(int32_t j) const { return shares.data() + first[j]; }
  const Share* end(int32_t j) const { return shares.data() + first[j + 1]; }
};

// Box averaging for m > 1: `norm` is 65536 / m^2 rounded. A source row that two boxes share is
// reduced across once. Sums are Sum, wide enough for 2^16 times the bytes of one box.
template <class Sum>
void reduce(const ColourRows& rows, int32_t sourceWidth, int32_t sourceHeight, int64_t step,
            int32_t norm, int32_t innerWidth, int32_t innerHeight, int32_t left, int32_t top,
            vcf_Image3C& image) {
  const Boxes columns(innerWidth, step, sourceWidth);
  const Boxes lines(innerHeight, step, sourceHeight);
  std::vector<uint8_t> row(size_t(sourceWidth) * 3);
  std::vector<Sum> across(size_t(innerWidth) * 3);  // one source row's box sums, in 1/256
  std::vector<Sum> area(size_t(innerWidth) * 3);
  int32_t acrossRow = -1;
  const auto reduceAcross = [&](int32_t source) {
    if (source == acrossRow) return;
    acrossRow = source;
    rows.fetch(source, row.data());
    for (int32_t u = 0; u < innerWidth; ++u) {
      Sum sums[3] = {0, 0, 0};
      for (const Share* share = columns.begin(u); share != columns.end(u); ++share) {
        const uint8_t* pixel = &row[share->source * 3];
        for (int32_t c = 0; c < 3; ++c) sums[c] += pixel[c] * share->weight;
      }
      std::copy_n(sums, 3, &across[u * 3]);
    }
  };
  for (int32_t v = 0; v < innerHeight; ++v) {
    std::fill(area.begin(), area.end(), 0);
    for (const Share* line = lines.begin(v); line != lines.end(v); ++line) {
      reduceAcross(line->source);
      const int32_t weight = line->weight;
      if (weight == 256) {
        for (int32_t i = 0; i < innerWidth * 3; ++i) area[i] += across[i];
      } else {
        for (int32_t i = 0; i < innerWidth * 3; ++i) {
          area[i] += static_cast<Sum>((int64_t{across[i]} * weight + 128) >> 8);
        }
      }
    }
    for (int32_t u = 0; u < innerWidth; ++u) {
      uint8_t* out = image.pixel(left + u, top + v);
      for (int32_t c = 0; c < 3; ++c) {
        // area is 256 times the covered byte sum, norm 65536 / m^2: the product is 2^24 the mean.
        const int64_t mean = (norm * int64_t{area[u * 3 + c]} + (int64_t{1} << 23)) >> 24;
        out[c] = static_cast<uint8_t>(std::min<int64_t>(mean, 255));
      }
    }
  }
}

// Bilinear enlargement for m <= 1 with 8-bit weights, pixel centres aligned.
void enlarge(const ColourRows& rows, int32_t sourceWidth, int32_t sourceHeight, int64_t step,
             int32_t innerWidth, int32_t innerHeight, int32_t left, int32_t top,
             vcf_Image3C& image) {
  std::vector<uint8_t> upper(size_t(sourceWidth) * 3), lower(size_t(sourceWidth) * 3);
  // The blended row, with its first and last pixel repeated once on each side.
  std::vector<int32_t> blended(size_t(sourceWidth + 2) * 3);
  const int64_t start = (step - kOne) / 2;
  for (int32_t v = 0; v < innerHeight; ++v) {
    const int64_t position = start + v * step;
    const int64_t below = position >> 16;
    const auto y0 = static_cast<int32_t>(std::clamp<int64_t>(below, 0, sourceHeight - 1));
    // Above the first row both rows are the first, as the padded row does for the first column:
    // taking the row after the clamped one there would draw the top line mostly from row 1.
    const auto y1 = static_cast<int32_t>(std::clamp<int64_t>(below + 1, 0, sourceHeight - 1));
    const auto fy = static_cast<int32_t>(((position & (kOne - 1)) + 128) >> 8);
    rows.fetch(y0, upper.data());
    rows.fetch(y1, lower.data());
    for (int32_t i = 0; i < sourceWidth * 3; ++i) {
      blended[i + 3] = (256 - fy) * upper[i] + fy * lower[i];
    }
    for (int32_t c = 0; c < 3; ++c) {
      blended[c] = blended[c + 3];
      blended[(sourceWidth + 1) * 3 + c] = blended[sourceWidth * 3 + c];
    }
    for (int32_t u = 0; u < innerWidth; ++u) {
      const int64_t xPosition = start + u * step;
      // Source column x is entry x + 1 of the padded row.
      const auto x =
          static_cast<int32_t>(std::clamp<int64_t>(xPosition >> 16, -1, sourceWidth - 1));
      const auto fx = static_cast<int32_t>(((xPosition & (kOne - 1)) + 128) >> 8);
      const int32_t* leftPixel = &blended[(x + 1) * 3];
      uint8_t* out = image.pixel(left + u, top + v);
      for (int32_t c = 0; c < 3; ++c) {
        out[c] =
            static_cast<uint8_t>(((256 - fx) * leftPixel[c] + fx * leftPixel[c + 3] + 32768) >> 16);
      }
    }
  }
}

}  // namespace

EBS_DEFINE_VALUE_CLASS(vcf_Image3C);

void vcf_Image3C::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("width =  ", &Self::widthE);
  s.field("height = ", &Self::heightE);
  s.field("data =   ", &Self::dataE);
  s.field("color format = ", &Self::colorFormatE);
  s.assignFrom<eim_RGBByteImage>(&Self::takeRgb);
  s.assignFrom<eim_SegmLCByteImage>(&Self::takeLumaChroma);
  // Of any other class, this class's own text: the message on a line of its own.
  s.assignFrom<ebs_Object>([](Self&, const ebs_Object& source) {
    throw ert_Error("%s:\ncannot convert class '%s&' into '%s&'", kAssign, source.className(),
                    staticClassId().name());
  });
  // Stored sizes that the data does not hold would have the pixels read beyond it.
  s.afterRead([](Self& self) {
    if (self.widthE < 0 || self.heightE < 0 ||
        int64_t{self.widthE} * self.heightE * 3 != self.dataE.size()) {
      throw ert_Error("%s:\ndata size does not match %i x %i pixels",
                      "esm_InStream& vcf_Image3C::read( esm_InStream& inA )", self.widthE,
                      self.heightE);
    }
  });
}

void vcf_Image3C::takeRgb(const eim_RGBByteImage& colour) {
  resize(colour.width(), colour.height(), kAssign, kMaxPixels);
  const ebs_RGBByte* pixels = colour.data();
  for (int64_t i = 0; i < int64_t{widthE} * heightE; ++i) {
    dataE[3 * i] = pixels[i].r;
    dataE[3 * i + 1] = pixels[i].g;
    dataE[3 * i + 2] = pixels[i].b;
  }
}

void vcf_Image3C::takeLumaChroma(const eim_SegmLCByteImage& image) {
  if (image.log2SizeRatio() != 0) {
    throw ert_Error("%s:\neim_SegmLCByteImage::log2SizeRatio != 0", kAssign);
  }
  resize(image.width(), image.height(), kAssign, kMaxPixels);
  const ColourRows rows(image, ets_IntRect(0, 0, widthE, heightE));
  for (int32_t y = 0; y < heightE; ++y) rows.fetch(y, pixel(0, y));
}

void vcf_Image3C::clear() {
  dataE.size(0);
  widthE = heightE = 0;
}

void vcf_Image3C::resize(int32_t width, int32_t height, const char* signature, int64_t maxPixels) {
  if (width < 0 || height < 0 || int64_t{width} * height > maxPixels) {
    throw ert_Error("%s:\nimage of %i x %i pixels cannot be held", signature, width, height);
  }
  widthE = width;
  heightE = height;
  dataE.size(width * height * 3);
}

ets_Float3DVec vcf_Image3C::create(const eim_Image& source, int32_t halvings, ets_Int2DVec offset,
                                   const ets_IntRect& tile, float scale, int32_t colorFormat,
                                   float softening) {
  if (colorFormat != vcf_YUV0) throw ert_Error("%s:\nunhandled color format", kCreate);
  const auto* image = ebs_cast<eim_SegmLCByteImage>(&source);
  if (!image) throw ert_Error("%s:\nunhandled image format", kCreate);
  // Shifts by a negative or too large count are undefined, and a scale that is not positive
  // would give no boxes to average and endless pads.
  if (halvings < 0 || halvings > 30) throw ert_Error("%s:\nhalvings out of range", kCreate);
  colorFormatE = 3;

  // The tile in source pixels, and the part of it that the source covers.
  const ets_IntRect wanted((tile.x1() - offset.x) >> halvings, (tile.y1() - offset.y) >> halvings,
                           (tile.x2() - offset.x) >> halvings, (tile.y2() - offset.y) >> halvings);
  const ets_IntRect clip = wanted.intersection(ets_IntRect(0, 0, image->width(), image->height()));

  const float m = static_cast<float>(scale * std::pow(0.5, halvings));  // source pixels per pixel
  if (!(m > 0) || !std::isfinite(m)) throw ert_Error("%s:\nscale must be positive", kCreate);
  const int64_t step = std::llrint(double{m} * kOne);
  // The square in float, then divided in double.
  const int32_t norm = roundToInt(kOne / double{m * m});
  const float inv = 1 / m;
  const int32_t left = roundToInt(float((clip.x1() - wanted.x1()) * inv));
  const int32_t right = roundToInt(float((wanted.x2() - clip.x2()) * inv));
  const int32_t top = roundToInt(float((clip.y1() - wanted.y1()) * inv));
  const int32_t bottom = roundToInt(float((wanted.y2() - clip.y2()) * inv));
  const int32_t innerWidth = base::SaturatingCast<int32_t>(clip.width() * inv);
  const int32_t innerHeight = base::SaturatingCast<int32_t>(clip.height() * inv);
  const int64_t width = int64_t{left} + innerWidth + right;
  const int64_t height = int64_t{top} + innerHeight + bottom;
  if (width > INT32_MAX || height > INT32_MAX) {
    throw ert_Error("%s:\ntile of %i x %i source pixels cannot be held", kCreate, wanted.width(),
                    wanted.height());
  }
  resize(static_cast<int32_t>(width), static_cast<int32_t>(height), kCreate, kMaxTilePixels);

  if (innerWidth > 0 && innerHeight > 0) {
    const ColourRows rows(*image, clip);
    // A box covers at most (m + 2)^2 source pixels; 32-bit sums hold 2^16 times 128 of them.
    const bool narrow = m < kNarrowSumLimit;
    if (m > 1 && narrow) {
      reduce<int32_t>(rows, clip.width(), clip.height(), step, norm, innerWidth, innerHeight, left,
                      top, *this);
    } else if (m > 1) {
      reduce<int64_t>(rows, clip.width(), clip.height(), step, norm, innerWidth, innerHeight, left,
                      top, *this);
    } else if (step == kOne) {
      // One source pixel per pixel: interpolation would give the source bytes themselves.
      for (int32_t v = 0; v < innerHeight; ++v) rows.fetch(v, pixel(left, top + v));
    } else {
      enlarge(rows, clip.width(), clip.height(), step, innerWidth, innerHeight, left, top, *this);
    }
  }
  softenBorder(left, right, top, bottom, softening);

  const int32_t unit = 1 << halvings;
  const float x = left > 0 ? offset.x - left * scale : float(offset.x + wanted.x1() * unit);
  const float y = top > 0 ? offset.y - top * scale : float(offset.y + wanted.y1() * unit);
  return ets_Float3DVec(x, y, scale);
}

void vcf_Image3C::softenBorder(int32_t left, int32_t right, int32_t top, int32_t bottom,
                               float softening) {
  const int32_t innerWidth = widthE - left - right;
  const int32_t innerHeight = heightE - top - bottom;
  const bool inPad = left > 0 || right > 0 || top > 0 || bottom > 0;
  if (!inPad) return;
  if (softening == 0 || innerWidth <= 1 || innerHeight <= 1) {
    for (int32_t y = 0; y < heightE; ++y) {
      for (int32_t x = 0; x < widthE; ++x) {
        if (x >= left && x < left + innerWidth && y >= top && y < top + innerHeight) continue;
        std::fill_n(pixel(x, y), 3, uint8_t{kGrey});
      }
    }
    return;
  }
  // Each pad line is its inner neighbour line pulled towards grey by the factor and smoothed
  // along the border: ends from their own neighbour, other pixels from the two beside it.
  const int32_t keep = roundToInt(std::floor(double{softening} * 65536));
  const int32_t grey = roundToInt(std::floor((1 - double{softening}) * 128 * 65536));
  const auto soften = [&](const uint8_t* from, uint8_t* to, int32_t count, int64_t stride) {
    for (int32_t i = 0; i < count; ++i) {
      for (int32_t c = 0; c < 3; ++c) {
        int64_t value;
        if (i == 0 || i == count - 1) {
          value = (grey + int64_t{keep} * from[i * stride + c]) >> 16;
        } else {
          value = (2 * int64_t{grey} +
                   int64_t{keep} * (from[(i - 1) * stride + c] + from[(i + 1) * stride + c])) >>
                  17;
        }
        // Within bytes for a factor in [0, 1]; one outside it is clamped rather than wrapped.
        to[i * stride + c] = static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 255));
      }
    }
  };
  const int64_t across = 3, down = int64_t{widthE} * 3;
  for (int32_t y = top - 1; y >= 0; --y)
    soften(pixel(left, y + 1), pixel(left, y), innerWidth, across);
  for (int32_t y = top + innerHeight; y < heightE; ++y) {
    soften(pixel(left, y - 1), pixel(left, y), innerWidth, across);
  }
  for (int32_t x = left - 1; x >= 0; --x) soften(pixel(x + 1, 0), pixel(x, 0), heightE, down);
  for (int32_t x = left + innerWidth; x < widthE; ++x) {
    soften(pixel(x - 1, 0), pixel(x, 0), heightE, down);
  }
}

void vcf_Image3C::integrate(vcf_Integrals& integrals) const {
  const int32_t intWidth = (widthE + 1) * vcf_kChannelEntries;
  integrals.intWidth = intWidth;
  const size_t entries = size_t(intWidth) * (heightE + 1);
  integrals.lin.resize(entries);
  integrals.sqr.resize(entries);
  // Row 0 and the first entry group of every row are 0, and so is the fourth channel.
  std::fill_n(integrals.lin.begin(), intWidth, 0);
  std::fill_n(integrals.sqr.begin(), intWidth, 0);
  for (int32_t y = 0; y < heightE; ++y) {
    const uint8_t* row = pixel(0, y);
    uint32_t* lin = &integrals.lin[size_t(y + 1) * intWidth];
    uint32_t* sqr = &integrals.sqr[size_t(y + 1) * intWidth];
    const uint32_t* linAbove = lin - intWidth;
    const uint32_t* sqrAbove = sqr - intWidth;
    std::fill_n(lin, vcf_kChannelEntries, 0);
    std::fill_n(sqr, vcf_kChannelEntries, 0);
    uint32_t linRun[3] = {0, 0, 0}, sqrRun[3] = {0, 0, 0};
    for (int32_t x = 0; x < widthE; ++x) {
      const int32_t at = (x + 1) * vcf_kChannelEntries;
      for (int32_t c = 0; c < 3; ++c) {
        const uint32_t value = row[x * 3 + c];
        linRun[c] += value;
        sqrRun[c] += value * value;
        lin[at + c] = linAbove[at + c] + linRun[c];
        sqr[at + c] = sqrAbove[at + c] + sqrRun[c];
      }
      lin[at + 3] = 0;
      sqr[at + 3] = 0;
    }
  }
}

EBS_DEFINE_VALUE_CLASS(vcf_Patch);

void vcf_Patch::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("width =     ", &Self::widthE);
  s.field("height =    ", &Self::heightE);
  s.field("img width = ", &Self::imgWidthE);
  s.field("img height = ", &Self::imgHeightE);
  s.field("int width = ", &Self::intWidthE);
  s.field("x =         ", &Self::xE);
  s.field("y =         ", &Self::yE);
  s.afterRead([](Self& self) { self.linE = self.sqrE = nullptr; });
}

void vcf_Patch::place(const vcf_Integrals& integrals, int32_t imgWidth, int32_t imgHeight,
                      int32_t width, int32_t height, int32_t x, int32_t y) {
  widthE = width;
  heightE = height;
  imgWidthE = imgWidth;
  imgHeightE = imgHeight;
  intWidthE = integrals.intWidth;
  xE = x;
  yE = y;
  const size_t at = size_t(y) * intWidthE + size_t(x) * vcf_kChannelEntries;
  linE = integrals.lin.data() + at;
  sqrE = integrals.sqr.data() + at;
}

EBS_DEFINE_VALUE_CLASS(vcf_PatchBuf);

void vcf_PatchBuf::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("lin = ", &Self::linE);
  s.field("sqr = ", &Self::sqrE);
}

EBS_DEFINE_VALUE_CLASS(vcf_PatchSize);

void vcf_PatchSize::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("width =  ", &Self::widthE);
  s.field("height = ", &Self::heightE);
  // Text may give the size as "( 24, 24 )", without header and version.
  s.reader([](Self& self, esm_InStream& in) {
    if (in.isText()) {
      in.skipWhiteSpace();
      if (in.match("(")) {
        self.widthE = in.value<int32_t>();
        in.expect(",");
        self.heightE = in.value<int32_t>();
        in.expect(")");
        return;
      }
    }
    self.readListed(in);
  });
}

void vcf_halve(const eim_SegmLCByteImage& source, const ets_IntRect& section,
               eim_SegmLCByteImage& halved) {
  const int32_t width = section.width() >> 1, height = section.height() >> 1;
  halved.size(0, 0);
  halved.log2SizeRatio(0, eim_UV_SAMPLE_FAST);
  halved.size(width, height);
  const ColourRows rows(source, section);
  std::vector<uint8_t> upper(size_t(section.width()) * 3), lower(upper.size());
  for (int32_t y = 0; y < height; ++y) {
    rows.fetch(2 * y, upper.data());
    rows.fetch(2 * y + 1, lower.data());
    uint8_t* luma = halved.yImage().row(y);
    ebs_UVByte* chroma = halved.uvImage().row(y);
    for (int32_t x = 0; x < width; ++x) {
      uint8_t mean[3];
      for (int32_t c = 0; c < 3; ++c) {
        const int32_t a = 6 * x + c;
        mean[c] =
            static_cast<uint8_t>((upper[a] + upper[a + 3] + lower[a] + lower[a + 3] + 2) >> 2);
      }
      luma[x] = mean[0];
      chroma[x].u = mean[1];
      chroma[x].v = mean[2];
    }
  }
}

}  // namespace pictor
