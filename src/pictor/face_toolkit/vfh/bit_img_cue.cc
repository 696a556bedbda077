#include "pictor/face_toolkit/vfh/bit_img_cue.h"

#include <algorithm>
#include <vector>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/vbf/feature.h"
#include "pictor/face_toolkit/vfh/bits.h"

namespace pictor {
namespace {

constexpr char kGetPatch32[] =
    "void vfh_BitImgCue::getPatch32( int32 xA, int32 yA, uint32* arrA ) const";
constexpr char kErr32[] =
    "uint32 vfh_BitImgCue::err32( int32 xA, int32 yA, const uint32* patchA ) const";
constexpr char kGetPatch16[] =
    "void vfh_BitImgCue::getPatch16( int32 xA, int32 yA, uint32* arrA ) const";

constexpr uint32_t kNoPosition = 0xFFFFFFFF;

// Sums of each column over the rows of a window that slides down the image.
class ColumnSums {
 public:
  ColumnSums(const eim_ByteImage& image, int32_t radius)
      : imageE(image), radiusE(radius), sumsE(image.width(), 0) {
    for (int32_t y = 0; y < std::min(radius, image.height()); ++y) add(y, +1);
  }

  // Moves the window to the rows around `centre`.
  void centreOn(int32_t centre) {
    if (int64_t{centre} + radiusE < imageE.height()) add(centre + radiusE, +1);
    if (centre - radiusE - 1 >= 0) add(centre - radiusE - 1, -1);
  }

  int64_t operator[](int32_t x) const { return sumsE[x]; }

 private:
  void add(int32_t y, int32_t sign) {
    const uint8_t* pixels = imageE.row(y);
    for (int32_t x = 0; x < imageE.width(); ++x) sumsE[x] += sign * int64_t{pixels[x]};
  }

  const eim_ByteImage& imageE;
  int32_t radiusE;
  std::vector<int64_t> sumsE;
};

}  // namespace

EBS_DEFINE_CLASS(vfh_BitImgCue);

void vfh_BitImgCue::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("width = ", &Self::widthE);
  s.field("image = ", &Self::imageE);
  s.field("ref graph = ", &Self::refGraphE);
}

void vfh_BitImgCue::create(const eim_ByteImage& image, int32_t radius) {
  // A negative radius has no window: its rows and columns would run backwards and leave the
  // first rows unset, so it is refused.
  if (radius < 0) {
    throw ert_Error("%s:\nradius %i is negative",
                    "void vfh_BitImgCue::create( const eim_ByteImage& imageA, int32 radiusA )",
                    radius);
  }
  const int32_t width = image.width();
  const int32_t height = image.height();
  const auto wordsPerRow = static_cast<int32_t>(vfh_wordsFor(width));
  imageE.size(wordsPerRow, height);
  std::fill_n(imageE.data(), imageE.size(), 0);
  widthE = width;

  // The window's area counts also where it leaves the image; sums are 64-bit so that no radius
  // overflows them. A window sum is below 2^40 (255 times at most 2^31 pixels), and any area at
  // least that sets the bits of exactly the pixels above 0: so the side is capped at 2^20, which
  // keeps the products in range and changes no bit.
  const int64_t side = std::min(2 * int64_t{radius} + 1, int64_t{1} << 20);
  const int64_t area = side * side;
  ColumnSums columns(image, radius);
  for (int32_t y = 0; y < height; ++y) {
    columns.centreOn(y);
    const uint8_t* pixels = image.row(y);
    auto* bits = reinterpret_cast<uint32_t*>(imageE.row(y));
    int64_t window = 0;
    for (int32_t x = 0; x < std::min(radius, width); ++x) window += columns[x];
    for (int32_t x = 0; x < width; ++x) {
      if (int64_t{x} + radius < width) window += columns[x + radius];
      if (x - radius - 1 >= 0) window -= columns[x - radius - 1];
      if (area * pixels[x] > window) bits[x / 32] |= uint32_t{1} << (x % 32);
    }
  }
}

uint32_t vfh_BitImgCue::rowBits(int32_t x, int32_t y) const {
  const uint32_t* words = row(y) + x / 32;
  const int32_t shift = x % 32;
  if (shift == 0) return words[0];
  // Past a row's last word the next row (or, after the last row, no memory of the cue) follows;
  // only a 16-bit block reaches there, and it keeps the low half alone, so 0 stands in.
  const uint32_t next = x / 32 + 1 < wordsPerRow() ? words[1] : 0;
  return (words[0] >> shift) | (next << (32 - shift));
}

void vfh_BitImgCue::check32(int32_t x, int32_t y, const char* signature) const {
  if (y < 0 || y > rows() - 32) throw ert_Error("%s:yA (%i) is out of range", signature, y);
  if (x < 0 || x > (wordsPerRow() - 1) * 32) {
    throw ert_Error("%s:xA (%i) is out of range", signature, x);
  }
}

void vfh_BitImgCue::getPatch32(int32_t x, int32_t y, uint32_t* block) const {
  check32(x, y, kGetPatch32);
  for (int32_t i = 0; i < kBlock32Words; ++i) block[i] = rowBits(x, y + i);
}

uint32_t vfh_BitImgCue::err32(int32_t x, int32_t y, const uint32_t* block) const {
  check32(x, y, kErr32);
  uint32_t errors = 0;
  for (int32_t i = 0; i < kBlock32Words; ++i) errors += vbf_popcount(rowBits(x, y + i) ^ block[i]);
  return errors;
}

void vfh_BitImgCue::getPatch16(int32_t x, int32_t y, uint32_t* block) const {
  if (y < 0 || y > rows() - 16) throw ert_Error("%s:yA (%i) is out of range", kGetPatch16, y);
  if (x < 0 || x > wordsPerRow() * 32 - 16) {
    throw ert_Error("%s:xA (%i) is out of range", kGetPatch16, x);
  }
  for (int32_t i = 0; i < kBlock16Words; ++i) {
    // The even row fills the low half, the odd row the high half.
    const uint32_t even = rowBits(x, y + 2 * i) & 0xFFFF;
    const uint32_t odd = rowBits(x, y + 2 * i + 1) & 0xFFFF;
    block[i] = even | (odd << 16);
  }
}

uint32_t vfh_BitImgCue::err16(int32_t x, int32_t y, const uint32_t* block) const {
  uint32_t own[kBlock16Words];
  getPatch16(x, y, own);
  return static_cast<uint32_t>(vfh_differingBits(own, block, kBlock16Words));
}

namespace {

template <int32_t kSide, class Error>
uint32_t searchBlock(const vfh_BitImgCue& cue, int32_t x, int32_t y, int32_t width, int32_t height,
                     int32_t& bestX, int32_t& bestY, Error error) {
  // Counts from the position as asked, before it is moved into the image.
  const int64_t columns = std::min<int64_t>(int64_t{cue.wordsPerRow()} * 32 - x - kSide, width);
  const int64_t rows = std::min<int64_t>(int64_t{cue.rows()} - y - kSide, height);
  const int32_t left = std::max(x, 0);
  const int32_t top = std::max(y, 0);
  uint32_t best = kNoPosition;
  for (int64_t dy = 0; dy < rows; ++dy) {
    for (int64_t dx = 0; dx < columns; ++dx) {
      const auto atX = static_cast<int32_t>(left + dx);
      const auto atY = static_cast<int32_t>(top + dy);
      const uint32_t errors = error(atX, atY);
      if (errors < best) {
        best = errors;
        bestX = atX;
        bestY = atY;
      }
    }
  }
  return best;
}

}  // namespace

uint32_t vfh_BitImgCue::search32(int32_t x, int32_t y, int32_t width, int32_t height,
                                 const uint32_t* block, int32_t& bestX, int32_t& bestY) const {
  return searchBlock<32>(*this, x, y, width, height, bestX, bestY,
                         [&](int32_t atX, int32_t atY) { return err32(atX, atY, block); });
}

uint32_t vfh_BitImgCue::search16(int32_t x, int32_t y, int32_t width, int32_t height,
                                 const uint32_t* block, int32_t& bestX, int32_t& bestY) const {
  return searchBlock<16>(*this, x, y, width, height, bestX, bestY,
                         [&](int32_t atX, int32_t atY) { return err16(atX, atY, block); });
}

}  // namespace pictor
