#include "pictor/face_toolkit/eim/tone_down.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "base/numeric.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/version.h"
#include "pictor/face_toolkit/esm/in_stream.h"
#include "pictor/face_toolkit/esm/out_stream.h"

namespace pictor {
namespace {

constexpr int32_t kVersion = 100;
constexpr double kLogResidualTone = -2.3025850929940455;  // ln 0.1
constexpr double kTolerance = 0.1;                        // pixels
constexpr double kRingShrink = 0.7071067811865476;        // 1 / sqrt 2
constexpr double kNoIntersection = FLT_MAX;

const char* nameOf(eim_PixelAvgType type) {
  return type == eim_PixelAvgBackground ? "PixelAvgBackground"
         : type == eim_PixelAvgNodes    ? "PixelAvgNodes"
                                        : nullptr;
}

// Reads and writes the pixels of byte and float images as doubles.
struct Pixels {
  eim_ByteImage* bytes = nullptr;
  eim_FloatImage* floats = nullptr;

  double at(int32_t x, int32_t y) const {
    return bytes ? static_cast<double>(bytes->at(x, y)) : static_cast<double>(floats->at(x, y));
  }
  void set(int32_t x, int32_t y, double value) {
    if (bytes) {
      bytes->at(x, y) = static_cast<uint8_t>(base::SaturatingCast<uint32_t>(value));
    } else {
      floats->at(x, y) = static_cast<float>(value);
    }
  }
};

// The byte or float image, or the error: the text, the image type's name in quotes, the ending.
template <class Image>
Pixels pixelsOf(Image& image, const char* error, const char* ending = "") {
  if (image.imageType() == eim_BYTE_IMAGE)
    return {const_cast<eim_ByteImage*>(static_cast<const eim_ByteImage*>(&image)), nullptr};
  if (image.imageType() == eim_FLOAT_IMAGE)
    return {nullptr, const_cast<eim_FloatImage*>(static_cast<const eim_FloatImage*>(&image))};
  ebs_String name;
  name << image.imageType();
  throw ert_Error("%s\"%s\"%s", error, name, ending);
}

// (1 - weight) x background + weight x value, the first product first.
double faded(double background, double weight, double value) {
  return (1 - weight) * background + value * weight;
}

ets_Double2DVec perp(const ets_Double2DVec& v) { return {-v.y, v.x}; }

// The vector's own normalisation: times the reciprocal of the length, a zero vector unchanged.
ets_Double2DVec normalized(ets_Double2DVec v) { return v.normalize(); }

ets_Double2DVec pointAt(const ets_Line& line, double t) {
  return {line.start.x + t * line.direction.x, line.start.y + t * line.direction.y};
}

constexpr const char* kBorderError =
    "void eim_ToneDownBckSpp::computeAvgBackgroundGrayValue( const eim_Image& imageA, int32 "
    "borderDistanceA ) const: unsupported image type ";
constexpr const char* kRectError =
    "void eim_ToneDownBckSpp::computeAvgBackgroundGrayValue( const eim_Image& imageA, const "
    "ets_IntRect& rectA, int32 distanceA ) const: unsupported image type ";
constexpr const char* kPolygonError =
    "eim_ToneDownBckSpp::computeAvgBackgroundGrayValue( const eim_Image&, const ets_IntPolygon& "
    "): image type ";

// The first and last index of a run from `first` or to `last` within 0 ... size - 1; the run is
// empty when it lies outside.
int32_t clippedFirst(int64_t first, int32_t size) {
  return static_cast<int32_t>(std::clamp<int64_t>(first, 0, size));
}
int32_t clippedLast(int64_t last, int32_t size) {
  return static_cast<int32_t>(std::clamp<int64_t>(last, -1, size - 1));
}

// The mean of the image's outermost rows and columns, corners counted twice.
double imageBorderAverage(const Pixels& p, int32_t w, int32_t h) {
  double sum = 0;
  for (int32_t x = 0; x < w; ++x) sum += p.at(x, 0) + p.at(x, h - 1);
  for (int32_t y = 0; y < h; ++y) sum += p.at(0, y) + p.at(w - 1, y);
  return sum / (2.0 * (w + h));
}

}  // namespace

ebs_String& operator<<(ebs_String& text, eim_PixelAvgType type) {
  const char* name = nameOf(type);
  if (!name) {
    throw ert_Error(
        "ebs_String& operator<<( ebs_String& stringA, eim_PixelAvgType pixelAvgTypeA ): undefined "
        "pixel average type");
  }
  text = ebs_String(ert_String(std::string(text.c_str()) + name));
  return text;
}

const ebs_String& operator>>(const ebs_String& text, eim_PixelAvgType& type) {
  for (const auto candidate : {eim_PixelAvgBackground, eim_PixelAvgNodes}) {
    if (text == ert_String(nameOf(candidate))) {
      type = candidate;
      return text;
    }
  }
  throw ert_Error(
      "const ebs_String& operator>>( const ebs_String& stringA, eim_PixelAvgType& pixelAvgTypeA ): "
      "could not parse '%s'",
      text);
}

// A binary stream holds the number: the name's characters alone could not be read back from
// binary data, where the reader's word runs on into the bytes that follow.
esm_OutStream& operator<<(esm_OutStream& out, eim_PixelAvgType type) {
  if (!out.isText()) return out << static_cast<int32_t>(type);
  ebs_String name;
  name << type;
  return out << name.c_str();
}

esm_InStream& operator>>(esm_InStream& in, eim_PixelAvgType& type) {
  if (!in.isText()) {
    // Taken as stored: an unknown type is refused by the suppression that uses it.
    type = static_cast<eim_PixelAvgType>(in.value<int32_t>());
    return in;
  }
  ebs_String name;
  name.readWord(in);
  name >> type;
  return in;
}

EBS_DEFINE_CLASS(eim_ToneDownBckSpp);

void eim_ToneDownBckSpp::describe(ebs_Schema<Self>& s) {
  s.writer(&Self::writeSuppressor);
  s.reader(&Self::readSuppressor);
  s.copied(&Self::toneDecFactorE);
  s.copied(&Self::pixelAvgTypeE);
}

double eim_ToneDownBckSpp::fadeDistance() const {
  return kLogResidualTone / std::log(toneDecFactorE);
}

int32_t eim_ToneDownBckSpp::ringDistance(int32_t bandWidth) const {
  const double d = fadeDistance() * kRingShrink;
  // A factor that is negative or no number gives no distance: NaN counts as below 0.
  return static_cast<int32_t>(!(d >= 0) ? 0 : std::min<double>(d, bandWidth));
}

// Pairs of the ring's top and bottom rows and of its left and right columns, as the band form
// has always taken them.
void eim_ToneDownBckSpp::computeAvgBackgroundGrayValue(const eim_Image& image, int32_t r) const {
  const Pixels p = pixelsOf(image, kBorderError);
  const int32_t w = image.width();
  const int32_t h = image.height();
  double sum = 0;
  int64_t pairs = 0;
  for (int32_t x = r; x <= w - r - 2; ++x, ++pairs) {
    sum += p.floats ? static_cast<double>(static_cast<float>(p.at(x, r)) +
                                          static_cast<float>(p.at(x, h - r - 1)))
                    : p.at(x, r) + p.at(x, h - r - 1);
  }
  for (int32_t y = r + 1; y <= h - r - 3; ++y, ++pairs) {
    sum += p.floats ? static_cast<double>(static_cast<float>(p.at(r, y)) +
                                          static_cast<float>(p.at(w - r - 1, y)))
                    : p.at(r, y) + p.at(w - r - 1, y);
  }
  // A ring without pixels has no mean; the image's border stands in for it.
  backgroundGrayE = pairs > 0 ? sum / (2.0 * pairs) : imageBorderAverage(p, w, h);
}

void eim_ToneDownBckSpp::computeAvgBackgroundGrayValue(const eim_Image& image,
                                                       const ets_IntRect& rect, int32_t r) const {
  const Pixels p = pixelsOf(image, kRectError);
  const int32_t w = image.width();
  const int32_t h = image.height();
  // In 64 bits: a negative distance moves the ring outward, past the ends of int32 for a
  // rectangle far out.
  const int64_t x1 = int64_t{rect.x1()} + r, x2 = int64_t{rect.x2()} - r;
  const int64_t y1 = int64_t{rect.y1()} + r, y2 = int64_t{rect.y2()} - r;
  const int32_t xs = clippedFirst(x1, w), xe = clippedLast(x2, w);
  const int32_t ys = clippedFirst(y1, h), ye = clippedLast(y2, h);
  double sum = 0;
  int64_t count = 0;
  for (const int64_t y : {y1, y2}) {
    if (y < 0 || y >= h) continue;
    for (int32_t x = xs; x <= xe; ++x, ++count) sum += p.at(x, static_cast<int32_t>(y));
  }
  for (const int64_t x : {x1, x2}) {
    if (x < 0 || x >= w) continue;
    for (int32_t y = ys; y <= ye; ++y, ++count) sum += p.at(static_cast<int32_t>(x), y);
  }
  backgroundGrayE = count > 0 ? sum / static_cast<double>(count) : imageBorderAverage(p, w, h);
}

void eim_ToneDownBckSpp::compAvgGrayValue(const eim_Image& image, const ets_IntPolygon& polygon) {
  if (pixelAvgTypeE == eim_PixelAvgBackground) {
    computeAvgBackgroundGrayValue(image, polygon);
  } else if (pixelAvgTypeE == eim_PixelAvgNodes) {
    computeAvgNodeGrayValue(image, polygon);
  } else {
    ebs_String name;
    name << pixelAvgTypeE;  // throws
  }
}

void eim_ToneDownBckSpp::computeAvgNodeGrayValue(const eim_Image& image,
                                                 const ets_IntPolygon& polygon) {
  const Pixels p = pixelsOf(image, kPolygonError, " not supported");
  double sum = 0;
  int32_t inside = 0;
  for (int32_t i = 0; i < polygon.size(); ++i) {
    if (image.rect().contains(polygon[i].x, polygon[i].y)) {
      sum += p.at(polygon[i].x, polygon[i].y);
      ++inside;
    }
  }
  backgroundGrayE = inside > 0 ? sum / inside : 0;
}

// The points at the fade distance outside each edge's end.
void eim_ToneDownBckSpp::computeAvgBackgroundGrayValue(const eim_Image& image,
                                                       const ets_IntPolygon& polygon) {
  const Pixels p = pixelsOf(image, kPolygonError, " not supported");
  const int32_t w = image.width();
  const int32_t h = image.height();
  const int32_t count = polygon.size();
  // A polygon without corners has no outside to average.
  double sum = 0;
  for (int32_t i = 0; i < count; ++i) {
    const ets_Int2DVec& corner = polygon[i];
    const ets_Int2DVec& before = polygon[(i + count - 1) % count];
    const ets_Double2DVec u =
        normalized(perp(ets_Double2DVec(corner.x - before.x, corner.y - before.y)));
    // With a factor of 1 the fade distance is infinite, and the point keeps the corner's
    // coordinate where u has no component rather than take infinity times 0. A factor that is
    // negative or no number gives NaN, which counts as below 0: either way the pixel read lies in
    // the image.
    const double distance = fadeDistance();
    const auto along = [&](double component) { return component == 0 ? 0 : distance * component; };
    const double sx = corner.x + along(u.x);
    const double sy = corner.y + along(u.y);
    const auto x = static_cast<int32_t>(!(sx >= 0) ? 0 : sx >= w ? w - 1 : sx);
    const auto y = static_cast<int32_t>(!(sy >= 0) ? 0 : sy >= h ? h - 1 : sy);
    sum += p.at(x, y);
  }
  backgroundGrayE = count > 0 ? sum * (1.0 / count) : 0;
}

void eim_ToneDownBckSpp::suppress(const eim_Image& source, int32_t width, eim_Image& target) {
  const int32_t w = source.width();
  const int32_t h = source.height();
  const int32_t n = std::min({width, w >> 1, h >> 1});
  if (&source != &target) target = source;
  // A negative band width stops here too: its ring would lie outside the image and read beyond
  // its pixels, and no band would be faded anyway.
  if (n <= 0 || source.size() == 0) return;
  computeAvgBackgroundGrayValue(target, ringDistance(n));
  Pixels p = pixelsOf(target, kBorderError);
  const double bg = backgroundGrayE;
  const double grow = 1 / toneDecFactorE;
  double f = std::pow(toneDecFactorE, n);
  for (int32_t i = 0; i < n; ++i, f *= grow) {
    for (int32_t x = i; x <= w - 1 - i; ++x) {
      p.set(x, i, faded(bg, f, p.at(x, i)));
      if (h - 1 - i != i) p.set(x, h - 1 - i, faded(bg, f, p.at(x, h - 1 - i)));
    }
  }
  for (int32_t y = 0; y < h; ++y) {
    const int32_t k = std::min({y, n, h - 1 - y});
    f = std::pow(toneDecFactorE, n);
    for (int32_t j = 0; j < k; ++j, f *= grow) {
      p.set(j, y, faded(bg, f, p.at(j, y)));
      p.set(w - 1 - j, y, faded(bg, f, p.at(w - 1 - j, y)));
    }
  }
}

void eim_ToneDownBckSpp::suppress(const eim_Image& source, const ets_IntRect& rect, int32_t width,
                                  eim_Image& target) {
  const int32_t w = source.width();
  const int32_t h = source.height();
  const int32_t n = std::min({rect.width() >> 1, rect.height() >> 1, width});
  if (&source != &target) target = source;
  // A negative width (or a rectangle turned inside out) widens the inner rectangle instead; its
  // ring and bands are clipped to the image.
  if (n == 0 || source.size() == 0) return;
  computeAvgBackgroundGrayValue(target, rect, ringDistance(n));
  Pixels p = pixelsOf(target, kRectError);
  const double bg = backgroundGrayE;
  // The inner rectangle in 64 bits, as it can lie beyond the ends of int32.
  const int64_t x1 = int64_t{rect.x1()} + n, x2 = int64_t{rect.x2()} - n;
  const int64_t y1 = int64_t{rect.y1()} + n, y2 = int64_t{rect.y2()} - n;
  const double factor = toneDecFactorE;
  // Bands around the inner rectangle, one step further out each, starting inside the image.
  const auto band = [&](int64_t from, int64_t direction, int32_t end, auto paint) {
    const int64_t skip =
        direction < 0 ? std::max<int64_t>(0, from - (end - 1)) : std::max<int64_t>(0, -from);
    // The weight of a band outside the image is formed all the same, by the same products, so
    // that the first band inside has the weight it has when the bands start inside.
    // Once the products repeat every second step (0, an infinity or a factor of magnitude 1),
    // only the parity of the steps left matters, so a band far outside costs no more.
    double weight = factor;
    for (int64_t k = 0; k < skip; ++k) {
      if (std::isnan(weight)) break;
      if (weight * factor * factor == weight) {
        if ((skip - k) % 2 != 0) weight *= factor;
        break;
      }
      weight *= factor;
    }
    for (int64_t k = skip;; ++k, weight *= factor) {
      const int64_t line = from + direction * k;
      if (line < 0 || line >= end) break;
      paint(static_cast<int32_t>(line), k, weight);
    }
  };
  const auto rowBand = [&](int32_t y, int64_t k, double weight) {
    const int32_t first = clippedFirst(x1 - k, w), last = clippedLast(x2 + k, w);
    for (int32_t x = first; x <= last; ++x) p.set(x, y, faded(bg, weight, p.at(x, y)));
  };
  const auto columnBand = [&](int32_t x, int64_t k, double weight) {
    const int32_t first = clippedFirst(y1 - k + 1, h), last = clippedLast(y2 + k - 1, h);
    for (int32_t y = first; y <= last; ++y) p.set(x, y, faded(bg, weight, p.at(x, y)));
  };
  band(y1, -1, h, rowBand);
  band(y2, 1, h, rowBand);
  band(x1, -1, w, columnBand);
  band(x2, 1, w, columnBand);
}

void eim_ToneDownBckSpp::suppress(eim_Image& image, const ets_IntPolygon& polygon) {
  if (image.imageType() != eim_BYTE_IMAGE) {
    ebs_String name;
    name << image.imageType();
    // The refusal carries the border form's signature; callers match the text as it is.
    throw ert_Error(
        "eim_ToneDownBckSpp::suppress( const eim_Image& srcImageA, int32 widthA ): image type "
        "\"%s\" not supported",
        name);
  }
  eim_ByteImage faded;
  suppress(image, polygon, faded);
  image = faded;
}

void eim_ToneDownBckSpp::suppress(const eim_Image& source, const ets_IntPolygon& polygon,
                                  eim_Image& target) {
  if (&source == &target) {
    suppress(target, polygon);
    return;
  }
  const int32_t w = source.width();
  const int32_t h = source.height();
  const ets_Line borders[4] = {{{0, 0}, {1, 0}},
                               {{0, 0}, {0, 1}},
                               {{0, static_cast<double>(h - 1)}, {1, 0}},
                               {{static_cast<double>(w - 1), 0}, {0, 1}}};
  const int32_t count = polygon.size();
  // The corners counter-clockwise on the screen, so that (-e.y, e.x) points out of the polygon.
  int64_t orientation = 0;
  for (int32_t i = 0; i < count; ++i) {
    const ets_Int2DVec& a = polygon[i];
    const ets_Int2DVec& b = polygon[(i + 1) % count];
    orientation += int64_t{a.x} * b.y - int64_t{b.x} * a.y;
  }
  std::vector<ets_Double2DVec> corners;
  for (int32_t i = 0; i < count; ++i) {
    const ets_Int2DVec& c = polygon[orientation < 0 ? i : count - 1 - i];
    corners.emplace_back(c.x, c.y);
  }
  ets_IntPolygon used;
  for (const auto& c : corners)
    used.append(ets_Int2DVec(static_cast<int32_t>(c.x), static_cast<int32_t>(c.y)));

  target = source;
  if (source.size() == 0) return;
  compAvgGrayValue(target, used);
  Pixels p = pixelsOf(target, kPolygonError, " not supported");
  // Every edge fades from the copied values.
  eim_FloatImage copied;
  copied = target;
  const double bg = backgroundGrayE;
  const auto corner = [&](int32_t i) {
    return corners[static_cast<size_t>((i % count + count) % count)];
  };
  const auto minus = [](const ets_Double2DVec& a, const ets_Double2DVec& b) {
    return ets_Double2DVec(a.x - b.x, a.y - b.y);
  };
  for (int32_t i = 0; i < count; ++i) {
    const ets_Double2DVec a = corner(i - 1), b = corner(i), c = corner(i + 1), e = corner(i + 2);
    const ets_Double2DVec edge = minus(c, b);
    const double length = std::sqrt(edge.x * edge.x + edge.y * edge.y);
    const ets_Double2DVec e0 = normalized(minus(b, a));
    const ets_Double2DVec e1 = normalized(edge);
    const ets_Double2DVec e2 = normalized(minus(e, c));
    const ets_Line edgeLine(b, e1);
    const ets_Line startBisector(b, perp(ets_Double2DVec(e0.x + e1.x, e0.y + e1.y)));
    const ets_Line endBisector(c, perp(ets_Double2DVec(e1.x + e2.x, e1.y + e2.y)));

    // Where the edge's region meets the image border: the first point of each line in turn.
    ets_Double2DVec points[2];
    int32_t kinds[2];
    int32_t found = 0;
    const auto search = [&](const ets_Line& line, int32_t kind, double low, double high,
                            bool open) {
      for (const ets_Line& border : borders) {
        if (found == 2) return;
        const double t = line.intersection(border);
        const bool inRange = open ? (t > low && t < high) : (t >= low && t < high);
        if (!inRange) continue;
        const ets_Double2DVec point = pointAt(line, t);
        // Truncated toward zero, the point lies in the image; compared as reals, since a line
        // nearly parallel to the border meets it far beyond any integer.
        if (!(point.x > -1 && point.x < w && point.y > -1 && point.y < h)) continue;
        points[found] = point;
        kinds[found++] = kind;
        return;
      }
    };
    search(startBisector, 1, 0, kNoIntersection, false);
    if (found < 2) search(edgeLine, 2, 0, length, true);
    if (found < 2) search(endBisector, 3, 0, kNoIntersection, false);
    if (found < 2) continue;

    auto ys = static_cast<int32_t>(std::min(points[0].y, points[1].y));
    auto ye = static_cast<int32_t>(std::max(points[0].y, points[1].y));
    if (kinds[0] == 1 && (kinds[1] == 2 || kinds[1] == 3)) {
      ys = std::min(ys, static_cast<int32_t>(b.y));
      ye = std::max(ye, static_cast<int32_t>(b.y));
    }
    if (kinds[0] <= 2 && kinds[1] == 3) {
      ys = std::min(ys, static_cast<int32_t>(c.y));
      ye = std::max(ye, static_cast<int32_t>(c.y));
    }
    if (points[0].x < kTolerance && points[1].x > w - 1 - kTolerance) {
      ye = h - 1;
    } else if (points[1].x < kTolerance && points[0].x > w - kTolerance) {
      ys = 0;
    }
    const ets_Double2DVec outward = perp(e1);
    for (int32_t y = std::max(ys, 0); y <= std::min(ye, h - 1); ++y) {
      double xs = 0;
      double xe = w - 1;
      const ets_Line row({0, static_cast<double>(y)}, {1, 0});
      if (kinds[0] == 1) {
        const double t = startBisector.intersection(row);
        if (t >= -kTolerance && t < kNoIntersection) {
          const double x = pointAt(startBisector, t).x;
          if (startBisector.direction.y < 0) {
            xe = std::min(xe, x);
          } else {
            xs = std::max(0.0, x);
          }
        }
      }
      if (kinds[0] <= 2 && kinds[1] >= 2) {
        const double t = edgeLine.intersection(row);
        if (t >= -kTolerance && t <= length + kTolerance) {
          const double x = pointAt(edgeLine, t).x;
          if (edgeLine.direction.y > 0) {
            xe = std::min(xe, x);
          } else {
            xs = std::max(xs, x);
          }
        }
      }
      if (kinds[1] == 3) {
        const double t = endBisector.intersection(row);
        if (t >= -kTolerance && t < kNoIntersection) {
          const double x = pointAt(endBisector, t).x;
          if (endBisector.direction.y > 0) {
            xe = std::min(xe, x);
          } else {
            xs = std::max(xs, x);
          }
        }
      }
      int32_t first = std::clamp(base::SaturatingCast<int32_t>(xs), 0, w - 1);
      const int32_t last = std::clamp(base::SaturatingCast<int32_t>(xe), 0, w - 1);
      const int32_t span = last - first;
      const auto distance = [&](int32_t x) {
        return (x - b.x) * outward.x + (y - b.y) * outward.y;
      };
      double d0 = distance(first);
      const double d1 = distance(last);
      if (d0 < 0 && first < last) d0 = distance(++first);
      const double step = span > 0 ? (d1 - d0) / span : 0;
      double weight = std::pow(toneDecFactorE, d0);
      const double multiplier = std::pow(toneDecFactorE, step);
      for (int32_t x = first; x <= last; ++x, weight *= multiplier) {
        p.set(x, y, faded(bg, weight, copied.at(x, y)));
      }
    }
  }
}

void eim_ToneDownBckSpp::writeSuppressor(esm_OutStream& out) const {
  ebs_Object::write(out);
  out << ebs_Version(kVersion);
  out.field("tone decrease factor per pixel = ", toneDecFactorE);
  out.field("pixel average type = ", pixelAvgTypeE);
}

void eim_ToneDownBckSpp::readSuppressor(esm_InStream& in) {
  // Another class is an old form that is skipped; no class at all is damage, which the header's
  // reader reports.
  const ebs_ClassId& next = ebs_ClassId::peek(in);
  if (next != ebs_NoClass && !next.isDerivedFrom(staticClassId())) {
    ert_printMessage(
        "esm_InStream& eim_ToneDownBckSpp::read( esm_InStream& inA ): old format detected");
    return;
  }
  ebs_Object::read(in);
  ebs_Version(kVersion).readStored(in, classId());
  in.field("tone decrease factor per pixel =", toneDecFactorE);
  in.field("pixel average type =", pixelAvgTypeE);
}

}  // namespace pictor
