// Points, lines, rectangles, ellipses and block moves on a bitmap, clipped to its clip region.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/numeric.h"
#include "pictor/face_toolkit/egr/bitmap.h"
#include "pictor/face_toolkit/egr/pixel_access.h"
#include "pictor/face_toolkit/ert/error.h"

namespace pictor {
namespace {

// Nearest, ties to even (the default rounding mode); NaN and values beyond int32 saturate. The
// result is kept in 32 bits: reduced to 16, a row or inset beyond 32767 would wrap round and draw
// on the far side of a large bitmap.
int32_t roundToInt(float value) { return base::SaturatingCast<int32_t>(std::nearbyint(value)); }

// Sets clipped pixels, rows and columns of one bitmap with one fill value. Coordinates are 64-bit
// so that a shape reaching past the int32 range clips like any other.
template <class Access>
class Painter {
 public:
  Painter(egr_Bitmap& bitmap, uint32_t fill)
      : bitmapE(bitmap), clipE(bitmap.clipRegion()), fillE(fill) {}

  bool insideRows(int64_t y) const { return y >= clipE.yMin && y < clipE.yMax; }
  bool insideColumns(int64_t x) const { return x >= clipE.xMin && x < clipE.xMax; }

  void point(int64_t x, int64_t y) {
    if (insideColumns(x) && insideRows(y)) Access::set(rowAt(y), x, fillE);
  }

  // The columns first ... last of a row, as far as they are inside.
  void row(int64_t y, int64_t first, int64_t last) {
    if (!insideRows(y)) return;
    uint8_t* line = rowAt(y);
    const int64_t end = std::min<int64_t>(last, clipE.xMax - 1);
    for (int64_t x = std::max<int64_t>(first, clipE.xMin); x <= end; ++x) {
      Access::set(line, x, fillE);
    }
  }

  // The rows first ... last of a column, as far as they are inside.
  void column(int64_t x, int64_t first, int64_t last) {
    if (!insideColumns(x)) return;
    const int64_t end = std::min<int64_t>(last, clipE.yMax - 1);
    for (int64_t y = std::max<int64_t>(first, clipE.yMin); y <= end; ++y) {
      Access::set(rowAt(y), x, fillE);
    }
  }

  const egr_Bitmap::ClipRegion& clip() const { return clipE; }

 private:
  uint8_t* rowAt(int64_t y) { return bitmapE.row(static_cast<int32_t>(y)); }

  egr_Bitmap& bitmapE;
  egr_Bitmap::ClipRegion clipE;
  uint32_t fillE;
};

// Runs paint(Painter) on 8-, 16- and 32-bit bitmaps with a clip region that is not empty; other
// depths get the warning "<signature>: drawing on <bits> bit bitmaps not supported".
template <class Paint>
void paintOn(egr_Bitmap& bitmap, uint32_t fill, const char* signature, Paint&& paint) {
  const auto& clip = bitmap.clipRegion();
  const bool emptyClip = clip.xMax <= clip.xMin || clip.yMax <= clip.yMin;
  switch (bitmap.bitsPerPixel()) {
    case 8:
      if (!emptyClip) paint(Painter<egr_pixels::Bytes>(bitmap, fill));
      return;
    case 16:
      if (!emptyClip) paint(Painter<egr_pixels::Shorts>(bitmap, fill));
      return;
    case 32:
      if (!emptyClip) paint(Painter<egr_pixels::Longs>(bitmap, fill));
      return;
    default:
      ert_printMessage("%s: drawing on %i bit bitmaps not supported", signature,
                       bitmap.bitsPerPixel());
  }
}

// Steps along the major axis one pixel at a time and accumulates the minor coordinate in single
// precision, by repeated addition. `set(major, minor)` sets a pixel.
template <class Set>
void walkLine(int64_t majorStart, int64_t majorEnd, int64_t minorStart, int64_t majorDelta,
              int64_t minorDelta, int64_t clipStart, int64_t clipEnd, Set set) {
  const float slope = static_cast<float>(minorDelta) / static_cast<float>(majorDelta);
  auto minor = static_cast<float>(minorStart);
  if (majorStart < clipStart) {
    minor += slope * static_cast<float>(clipStart - majorStart);
    majorStart = clipStart;
  }
  const int64_t last = std::min(majorEnd, clipEnd - 1);
  for (int64_t major = majorStart; major <= last; ++major) {
    set(major, int64_t{roundToInt(minor)});
    minor += slope;
  }
}

// The inset of an ellipse's outline from the sides of its box at row boundary k, for the radii
// rx and ry. The mix of single and double precision is what gives the outlines their pixels.
int32_t ovalInset(int32_t k, float rx, float ry) {
  const float t = (static_cast<float>(k) - ry) * (1.0f / ry);
  const float tSquared = t * t;
  const auto root = static_cast<float>(std::sqrt(1.0 - static_cast<double>(tSquared)));
  return roundToInt(static_cast<float>((1.0 - static_cast<double>(root)) * rx));
}

// Walks an ellipse's rows from the top and the bottom towards the middle: `band(i, first, last,
// mirrored)` for row i, and row height - 1 - i when mirrored, whose outline covers the insets
// first ... last from either side of the box. An even height ends with row height / 2 alone.
template <class Band>
void walkOval(int32_t width, int32_t height, Band band) {
  const auto rx = static_cast<float>(width * 0.5);
  const auto ry = static_cast<float>(height * 0.5);
  int32_t inset = roundToInt(rx);
  int32_t i = 0;
  for (; static_cast<float>(i) < ry; ++i) {
    const int32_t next = ovalInset(i + 1, rx, ry);
    band(i, std::min(next + 1, inset), inset, true);
    inset = next;
  }
  if (static_cast<float>(i) == ry) band(i, inset, ovalInset(i + 1, rx, ry), false);
}

}  // namespace

void egr_Bitmap::drawPixel(int32_t x, int32_t y, uint32_t fill) {
  paintOn(*this, fill, "void egr_Bitmap::drawPixel( int32 xA, int32 yA )",
          [&](auto painter) { painter.point(x, y); });
}

void egr_Bitmap::fillRect(int32_t xMin, int32_t yMin, int32_t width, int32_t height,
                          uint32_t fill) {
  paintOn(*this, fill,
          "void egr_Bitmap::fillRect( int32 xMinA, int32 yMinA, int32 widthA, int32 heightA, "
          "uint32 fillA )",
          [&](auto painter) {
            const int64_t yEnd = int64_t{yMin} + height;
            for (int64_t y = std::max<int64_t>(yMin, clipE.yMin); y < yEnd && y < clipE.yMax; ++y) {
              painter.row(y, xMin, int64_t{xMin} + width - 1);
            }
          });
}

void egr_Bitmap::drawRect(int32_t xMin, int32_t yMin, int32_t width, int32_t height,
                          uint32_t fill) {
  paintOn(*this, fill,
          "void egr_Bitmap::drawRect( int32 xMinA, int32 yMinA, int32 widthA, int32 heightA, "
          "uint32 fillA )",
          [&](auto painter) {
            const int64_t xLast = int64_t{xMin} + width - 1;
            const int64_t yLast = int64_t{yMin} + height - 1;
            const int64_t x0 = std::max<int64_t>(xMin, clipE.xMin);
            const int64_t x1 = std::min<int64_t>(xLast, clipE.xMax - 1);
            int64_t y0 = std::max<int64_t>(yMin, clipE.yMin);
            int64_t y1 = std::min<int64_t>(yLast, clipE.yMax - 1);
            if (x0 > x1 || y0 > y1) return;
            // The side edges leave out the rows that the top and bottom edges have drawn.
            if (painter.insideRows(yMin)) {
              painter.row(yMin, x0, x1);
              ++y0;
            }
            if (painter.insideRows(yLast)) {
              painter.row(yLast, x0, x1);
              --y1;
            }
            painter.column(xMin, y0, y1);
            painter.column(xLast, y0, y1);
          });
}

void egr_Bitmap::drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t fill) {
  paintOn(*this, fill,
          "void egr_Bitmap::drawLine( int32 x1A, int32 y1A, int32 x2A, int32 y2A, uint32 fillA )",
          [&](auto painter) {
            if (y1 == y2) {
              painter.row(y1, std::min(x1, x2), std::max(x1, x2));
              return;
            }
            if (x1 == x2) {
              painter.column(x1, std::min(y1, y2), std::max(y1, y2));
              return;
            }
            // Start at the end with the smaller x + y, so that both directions give one line.
            int64_t xStart = x1, yStart = y1, xEnd = x2, yEnd = y2;
            if (xEnd + yEnd < xStart + yStart) {
              std::swap(xStart, xEnd);
              std::swap(yStart, yEnd);
            }
            const int64_t dx = xEnd - xStart;
            const int64_t dy = yEnd - yStart;
            const auto& clip = painter.clip();
            if (dx >= dy) {
              walkLine(xStart, xEnd, yStart, dx, dy, clip.xMin, clip.xMax,
                       [&](int64_t x, int64_t y) { painter.point(x, y); });
            } else {
              walkLine(yStart, yEnd, xStart, dy, dx, clip.yMin, clip.yMax,
                       [&](int64_t y, int64_t x) { painter.point(x, y); });
            }
          });
}

void egr_Bitmap::drawOval(int32_t xMin, int32_t yMin, int32_t width, int32_t height,
                          uint32_t fill) {
  paintOn(*this, fill,
          "void egr_Bitmap::drawOval( int32 xMinA, int32 yMinA, int32 widthA, int32 heightA, "
          "uint32 fillA )",
          [&](auto painter) {
            if (width < 1 || height < 1) return;
            const int64_t xMax = int64_t{xMin} + width - 1;
            const int64_t yMax = int64_t{yMin} + height - 1;
            walkOval(width, height, [&](int32_t i, int32_t first, int32_t last, bool mirrored) {
              for (const int64_t y : {int64_t{yMin} + i, mirrored ? yMax - i : int64_t{yMin} + i}) {
                painter.row(y, xMin + int64_t{first}, xMin + int64_t{last});
                painter.row(y, xMax - last, xMax - first);
              }
            });
          });
}

void egr_Bitmap::fillOval(int32_t xMin, int32_t yMin, int32_t width, int32_t height,
                          uint32_t fill) {
  paintOn(*this, fill,
          "void egr_Bitmap::fillOval( int32 xMinA, int32 yMinA, int32 widthA, int32 heightA, "
          "uint32 fillA )",
          [&](auto painter) {
            if (width < 1 || height < 1) return;
            const int64_t xMax = int64_t{xMin} + width - 1;
            const int64_t yMax = int64_t{yMin} + height - 1;
            walkOval(width, height, [&](int32_t i, int32_t first, int32_t, bool mirrored) {
              for (const int64_t y : {int64_t{yMin} + i, mirrored ? yMax - i : int64_t{yMin} + i}) {
                painter.row(y, xMin + int64_t{first}, xMax - first);
              }
            });
          });
}

void egr_Bitmap::move(int32_t xMin, int32_t yMin, int32_t width, int32_t height, int32_t deltaX,
                      int32_t deltaY) {
  if (bitsPerPixelE % 8 != 0) {
    ert_printMessage(
        "void egr_Bitmap::move( int32 xMinA, int32 yMinA, int32 widthA, int32 heightA, int32 "
        "deltaXA, int32 deltaYA ): moving on %i bit bitmaps not supported",
        bitsPerPixelE);
    return;
  }
  // The source block, cut so that both it and its destination lie in the clip region.
  const int64_t x0 = std::max({int64_t{xMin}, int64_t{clipE.xMin}, int64_t{clipE.xMin} - deltaX});
  const int64_t x1 =
      std::min({int64_t{xMin} + width, int64_t{clipE.xMax}, int64_t{clipE.xMax} - deltaX});
  const int64_t y0 = std::max({int64_t{yMin}, int64_t{clipE.yMin}, int64_t{clipE.yMin} - deltaY});
  const int64_t y1 =
      std::min({int64_t{yMin} + height, int64_t{clipE.yMax}, int64_t{clipE.yMax} - deltaY});
  const int64_t bytesPerPixel = bitsPerPixelE / 8;
  const int64_t shift = int64_t{deltaY} * bytesPerRowE + int64_t{deltaX} * bytesPerPixel;
  if (x1 <= x0 || y1 <= y0 || shift == 0) return;

  const auto segmentBytes = static_cast<size_t>((x1 - x0) * bytesPerPixel);
  const auto moveRow = [&](int64_t y) {
    uint8_t* source = data() + y * bytesPerRowE + x0 * bytesPerPixel;
    std::memmove(source + shift, source, segmentBytes);
  };
  // Rows move away from the side they go to first, so that none is overwritten before it moves.
  if (deltaY > 0) {
    for (int64_t y = y1 - 1; y >= y0; --y) moveRow(y);
  } else {
    for (int64_t y = y0; y < y1; ++y) moveRow(y);
  }
}

}  // namespace pictor
