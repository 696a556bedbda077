#include "pictor/face_toolkit/vlf/tiled_detector.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/ets/linear/maps.h"
#include "pictor/face_toolkit/vde/pose.h"
#include "pictor/face_toolkit/vlf/feature.h"
#include "pictor/face_toolkit/vlf/tracer.h"

namespace pictor {

EBS_DEFINE_CLASS(vlf_TiledDetector);

namespace {

constexpr const char* kProcess =
    "int32 vlf_TiledDetector::process( const eim_Image& imageA, const ets_IntRect& regionA, "
    "vde_DetInfoArr& infoArrA )";
constexpr float kSettingTolerance = 0.1f;
constexpr float kSmallestScale = 0.2f;
constexpr float kMinImageShare = 0.7f;  // of the tile, when no min image size is given
constexpr int32_t kQuadrants = 4;
constexpr int32_t kRollSteps = 256;  // per full turn
constexpr int32_t kQuadrantQuorum = 17;
constexpr double kLargestReductionFactor = 3.5;  // above it, the level is halved by box means
constexpr float kQuadrantRoll[kQuadrants] = {0, 90, 180, -90};

// Rounded to the nearest integer, halves to the even neighbour.
int32_t rnd(double value) { return static_cast<int32_t>(std::nearbyint(value)); }

bool differs(float value, float stored) { return std::fabs(value - stored) > kSettingTolerance; }

// The image scaled by 1 / factor, bilinearly in 16.16 fixed point; neighbours beyond the last
// column or row are the last ones. (Beyond the last column the next pixel in memory would be the
// first of the next row, from the image's other side, or past the image on the last row.)
eim_ByteImage resampled(const eim_ByteImage& source, double factor) {
  const auto width = static_cast<int32_t>(source.width() / factor);
  const auto height = static_cast<int32_t>(source.height() / factor);
  eim_ByteImage result(std::max(width, 0), std::max(height, 0));
  const auto step = static_cast<int64_t>(factor * 65536.0);
  const int32_t lastX = source.width() - 1;
  const int32_t lastY = source.height() - 1;
  for (int32_t y = 0; y < result.height(); ++y) {
    const int64_t sy = y * step;
    const auto y0 = static_cast<int32_t>(std::min<int64_t>(sy >> 16, lastY));
    const int32_t y1 = std::min(y0 + 1, lastY);
    const auto fy = static_cast<uint32_t>(sy & 0xffff);
    const uint8_t* row0 = source.row(y0);
    const uint8_t* row1 = source.row(y1);
    uint8_t* out = result.row(y);
    for (int32_t x = 0; x < result.width(); ++x) {
      const int64_t sx = x * step;
      const auto x0 = static_cast<int32_t>(std::min<int64_t>(sx >> 16, lastX));
      const int32_t x1 = std::min(x0 + 1, lastX);
      const auto fx = static_cast<uint32_t>(sx & 0xffff);
      const uint32_t top = row0[x0] * (65536 - fx) + row0[x1] * fx;
      const uint32_t bottom = row1[x0] * (65536 - fx) + row1[x1] * fx;
      // Both weights are 16-bit fractions: 32 bits of fraction in all, rounded.
      const uint64_t value = uint64_t{top} * (65536 - fy) + uint64_t{bottom} * fy;
      out[x] = static_cast<uint8_t>((value + (uint64_t{1} << 31)) >> 32);
    }
  }
  return result;
}

// Half width and height, each pixel the rounded mean of a 2 x 2 block.
eim_ByteImage halved(const eim_ByteImage& source) {
  eim_ByteImage result(source.width() / 2, source.height() / 2);
  for (int32_t y = 0; y < result.height(); ++y) {
    const uint8_t* row0 = source.row(2 * y);
    const uint8_t* row1 = source.row(2 * y + 1);
    uint8_t* out = result.row(y);
    for (int32_t x = 0; x < result.width(); ++x) {
      const int32_t sum = row0[2 * x] + row0[2 * x + 1] + row1[2 * x] + row1[2 * x + 1];
      out[x] = static_cast<uint8_t>((sum + 2) >> 2);
    }
  }
  return result;
}

// The level image turned for the quadrant, into an image of its own.
eim_ByteImage rotated(const eim_ByteImage& source, int32_t quadrant) {
  const int32_t w = source.width();
  const int32_t h = source.height();
  if (quadrant == 0) return source;
  if (quadrant == 2) {
    eim_ByteImage result(w, h);
    const int64_t count = int64_t{w} * h;
    std::reverse_copy(source.data(), source.data() + count, result.data());
    return result;
  }
  eim_ByteImage result(h, w);
  for (int32_t i = 0; i < w; ++i) {
    uint8_t* out = result.row(i);
    for (int32_t j = 0; j < h; ++j) {
      out[j] = quadrant == 1 ? source.at(i, h - 1 - j) : source.at(w - 1 - i, j);
    }
  }
  return result;
}

// A point of the turned level image in the unturned one.
ets_Float2DVec unrotated(const ets_Float2DVec& p, int32_t quadrant, float width, float height) {
  switch (quadrant) {
    case 1:
      return {p.y, width - p.x};
    case 2:
      return {width - p.x, height - p.y};
    case 3:
      return {height - p.y, p.x};
    default:
      return p;
  }
}

float stageWeight(float stageBase, const vlf_WayPoint& point) {
  return static_cast<float>(std::pow(double{stageBase}, point.stageE)) *
         (point.confidenceE - static_cast<float>(point.stageE));
}

// A new run at pos with scale and angles 0, so that nothing carries over from the last one.
void restart(vlf_WayPoint& point, const ets_Float2DVec& pos) {
  point.reset(pos);
  point.lScaleE = 0;
  point.rollE = 0;
  point.tiltE = 0;
  point.panE = 0;
}

}  // namespace

// One detection: the searched image, its levels and the two loggers.
struct vlf_TiledDetector::Scan {
  const vlf_TiledDetector& detector;
  vlf_Tracer& scanTracer;
  const vlf_Tracer& localTracer;
  eim_ByteImage base;
  ets_Int2DVec origin;
  vlf_HitLogger local;
  vlf_HitLogger global;
  vlf_WayPoint point;
  // The best way point seen, in base coordinates, for when nothing is detected.
  ets_Float2DVec bestPos;
  float bestScale = 1;
  float bestConfidence = -FLT_MAX;

  // The current level.
  int32_t quadrant = 0;
  float scale = 1;

  void level(const eim_ByteImage& image);
  bool excluded(int32_t x, int32_t y, const std::vector<ets_IntRect>& mapped) const;
  std::vector<ets_IntRect> mappedExclusions() const;
  ets_Float2DVec toBase(const ets_Float2DVec& p, const eim_ByteImage& image) const {
    const ets_Float2DVec q = unrotated(p, quadrant, static_cast<float>(image.width()),
                                       static_cast<float>(image.height()));
    return q * scale;
  }
  void offerBest(const eim_ByteImage& image) {
    if (point.confidenceE <= bestConfidence) return;
    bestPos = toBase(point.posE, image);
    bestScale = scale;
    bestConfidence = point.confidenceE;
  }
  void addGlobal(const eim_ByteImage& image, float weight);
};

std::vector<ets_IntRect> vlf_TiledDetector::Scan::mappedExclusions() const {
  const ets_IntRect searched(origin.x, origin.y, origin.x + base.width(), origin.y + base.height());
  const double inverse = scale > 0 ? 1.0 / scale : 0.0;
  const int32_t w = rnd(base.width() * inverse);
  const int32_t h = rnd(base.height() * inverse);
  std::vector<ets_IntRect> mapped;
  for (const ets_IntRect& rect : detector.exclusionsE) {
    if (rect.intersection(searched).area() <= 0) continue;
    const int32_t x0 = rnd((rect.x1() - origin.x) * inverse);
    const int32_t y0 = rnd((rect.y1() - origin.y) * inverse);
    const int32_t x1 = rnd((rect.x2() - origin.x) * inverse);
    const int32_t y1 = rnd((rect.y2() - origin.y) * inverse);
    switch (quadrant) {
      case 1:
        mapped.emplace_back(h - y1, x0, h - y0, x1);
        break;
      case 2:
        mapped.emplace_back(w - x1, h - y1, w - x0, h - y0);
        break;
      case 3:
        mapped.emplace_back(y0, w - x1, y1, w - x0);
        break;
      default:
        mapped.emplace_back(x0, y0, x1, y1);
    }
  }
  return mapped;
}

bool vlf_TiledDetector::Scan::excluded(int32_t x, int32_t y,
                                       const std::vector<ets_IntRect>& mapped) const {
  for (const ets_IntRect& rect : mapped) {
    if (rect.y1() <= y && y < rect.y2() && rect.x1() <= x && x < rect.x2()) return true;
  }
  return false;
}

void vlf_TiledDetector::Scan::addGlobal(const eim_ByteImage& image, float weight) {
  const float faceScale = static_cast<float>(scale * std::pow(10.0, double{point.lScaleE}));
  const ets_Float2DVec pos = toBase(point.posE, image);
  const ets_Float3DMat pose =
      vde_poseMat(ets_Float3DVec(point.tiltE, point.panE, point.rollE - kQuadrantRoll[quadrant]),
                  vde_CONVENTION_1);
  const ets_FloatVec vec{pos.x,
                         pos.y,
                         std::log2(faceScale),
                         pose.m[0][0],
                         pose.m[0][1],
                         pose.m[0][2],
                         pose.m[1][0],
                         pose.m[1][1],
                         pose.m[1][2],
                         detector.log2ScaleToDistanceE};
  global.add(vlf_Hit(vec, weight));
}

void vlf_TiledDetector::Scan::level(const eim_ByteImage& image) {
  const vlf_PatchSize& tile = detector.tileSizeE;
  const std::vector<ets_IntRect> exclusions = mappedExclusions();
  local.reset();
  const int32_t columns = image.width() / tile.widthE;
  const int32_t rows = image.height() / tile.heightE;
  const int32_t ox = (image.width() - columns * tile.widthE) / 2;
  const int32_t oy = (image.height() - rows * tile.heightE) / 2;
  const int32_t nx = columns + 1;
  const int32_t ny = rows + 1;
  scanTracer.initTiling(image, ox - tile.widthE, oy - tile.heightE, tile.widthE, tile.heightE, nx,
                        ny);
  for (int32_t r = 0; r < ny; ++r) {
    const int32_t y = oy + r * tile.heightE;
    for (int32_t c = 0; c < nx; ++c) {
      const int32_t x = ox + c * tile.widthE;
      if (excluded(x, y, exclusions)) continue;
      restart(point, ets_Float2DVec(static_cast<float>(x), static_cast<float>(y)));
      scanTracer.evaluate(image, point);
      const bool accepted = point.statusE == 0;
      const bool staged = detector.minStageE != -1 && point.stageE >= detector.minStageE;
      if (detector.tiledMethodE == 2) {
        if (accepted) {
          const ets_FloatVec vec{
              point.posE.x,      point.posE.y,  point.activityE, static_cast<float>(point.stageE),
              point.confidenceE, point.lScaleE, point.rollE};
          local.add(vlf_Hit(vec, point.activityE));
        }
      } else if (accepted || staged) {
        local.add(vlf_Hit(ets_Float2DVec(static_cast<float>(x), static_cast<float>(y)),
                          stageWeight(detector.stageBaseE, point)));
      }
      offerBest(image);
    }
  }

  const int32_t clusters = local.cluster();
  for (int32_t i = 0; i < clusters; ++i) {
    const vlf_Hit hit = local.avgHit(i);
    restart(point, ets_Float2DVec(hit.vecE[0], hit.vecE[1]));
    if (detector.tiledMethodE == 2) {
      point.activityE = hit.vecE[2];
      point.stageE = static_cast<int32_t>(hit.vecE[3]);
      point.confidenceE = hit.vecE[4];
      point.lScaleE = hit.vecE[5];
      point.rollE = hit.vecE[6];
      localTracer.evaluate(image, point);
      const bool staged = detector.minStageE != -1 && point.stageE >= detector.minStageE;
      if (point.statusE == 0 || staged) addGlobal(image, stageWeight(detector.stageBaseE, point));
      offerBest(image);
    } else {
      localTracer.evaluate(image, point);
      addGlobal(image, hit.weightE);
    }
  }
}

void vlf_TiledDetector::describe(ebs_Schema<Self>& s) {
  s.version(103);
  s.braced();
  s.field("min distance =           ", &Self::minDistanceE);
  s.field("max distance =           ", &Self::maxDistanceE);
  s.field("quadrants =              ", &Self::quadrantsE);
  s.field("scales per octave =      ", &Self::scalesPerOctaveE);
  s.field("tile size =              ", &Self::tileSizeE);
  s.field("min image size =         ", &Self::minImageSizeE);
  s.field("scan tracer =            ", &Self::scanTracerE).notCopied();
  s.field("local tracer =           ", &Self::localTracerE).notCopied();
  s.field("sensitivity =            ", &Self::sensitivityE);
  s.field("local logger =           ", &Self::localLoggerE);
  s.field("global logger =          ", &Self::globalLoggerE);
  s.field("log2 scale to distance = ", &Self::log2ScaleToDistanceE);
  s.field("stage base =             ", &Self::stageBaseE);
  s.field("min stage =              ", &Self::minStageE);
  s.field("sens scl op =            ", &Self::sensSclOpE).notCopied();
  // Binary data has the later fields from their versions on; text names every field it holds.
  s.field("patch width =            ", &Self::patchWidthE).since(101).binaryOnly();
  s.field("patch width =            ", &Self::patchWidthE).textOnly();
  s.field("patch height =           ", &Self::patchHeightE).since(101).binaryOnly();
  s.field("patch height =           ", &Self::patchHeightE).textOnly();
  s.field("shared data =            ", &Self::sharedDataE).since(102).binaryOnly().notCopied();
  s.field("shared data =            ", &Self::sharedDataE).textOnly().notCopied();
  s.field("tiled method = ", &Self::tiledMethodE).since(103).binaryOnly();
  s.field("tiled method = ", &Self::tiledMethodE).textOnly();
  // A copy works with the very tracers, operator and shared data of its original.
  s.afterAssign([](Self& self, const Self& source) {
    self.scanTracerE.share(source.scanTracerE.ptr());
    self.localTracerE.share(source.localTracerE.ptr());
    self.sensSclOpE.share(source.sensSclOpE.ptr());
    self.sharedDataE.share(source.sharedDataE.ptr());
  });
  s.afterChange([](Self& self) { self.attachSharedData(self.sharedDataE.get()); });
}

ebs_BoolArr vlf_TiledDetector::quadrantsOf(float rollStart, float rollRange) {
  const int32_t first = rnd(rollStart * kRollSteps / 360.0);
  const int32_t steps = std::min(rnd(rollRange * kRollSteps / 360.0), kRollSteps);
  int32_t counts[kQuadrants] = {};
  for (int32_t k = 0; k < steps; ++k) {
    // The step's angle in [-32, 224): quadrant 0 from -32, then 3, 2 and 1 by 64 steps each.
    const int32_t e = ((first + k + 32) % kRollSteps + kRollSteps) % kRollSteps - 32;
    static constexpr int32_t kByRange[kQuadrants] = {0, 3, 2, 1};
    ++counts[kByRange[(e + 32) / 64]];
  }
  ebs_BoolArr quadrants(kQuadrants);
  bool any = false;
  for (int32_t q = 0; q < kQuadrants; ++q) {
    quadrants[q] = counts[q] >= kQuadrantQuorum;
    any = any || quadrants[q];
  }
  if (!any) {
    quadrants[std::max_element(counts, counts + kQuadrants) - counts] = true;
  }
  return quadrants;
}

bool vlf_TiledDetector::adjustRange(float minDistance, float maxDistance) {
  if (differs(minDistance, minDistanceE) || differs(maxDistance, maxDistanceE)) {
    minDistanceE = minDistance;
    maxDistanceE = maxDistance;
  }
  return true;
}

bool vlf_TiledDetector::setRollRange(float rollStart, float rollRange) {
  quadrantsE = quadrantsOf(rollStart, rollRange);
  return true;
}

bool vlf_TiledDetector::setSensitivity(float sensitivity) {
  sensitivityE = sensitivity;
  return true;
}

bool vlf_TiledDetector::addExcludedRegion(const ets_IntRect& region) {
  exclusionsE.push_back(region);
  return true;
}

bool vlf_TiledDetector::clearExcludedRegions() {
  exclusionsE.clear();
  return true;
}

void vlf_TiledDetector::clear() {
  quadrantsE.size(0);
  scanTracerE.release();
  localTracerE.release();
  sensSclOpE.release();
}

void vlf_TiledDetector::attachSharedData(ebs_Object* data) {
  if (!data) return;
  for (ebs_ObjectRef* ref : {&scanTracerE, &localTracerE}) {
    if (auto* tracer = ref->as<vlf_Tracer>()) tracer->attachSharedData(*data);
  }
}

void vlf_TiledDetector::detachSharedData(ebs_Object* data) {
  if (!data) return;
  for (ebs_ObjectRef* ref : {&scanTracerE, &localTracerE}) {
    if (auto* tracer = ref->as<vlf_Tracer>()) tracer->detachSharedData(*data);
  }
}

float vlf_TiledDetector::globalDev(const vlf_Hit& first, const vlf_Hit& second) {
  if (first.vecE.size() <= 2 || second.vecE.size() <= 2) {
    throw ert_Error("%s:\nincorrect vector size",
                    "float vlf_TiledDetector::globalDev( const vlf_Hit& hit1A, const vlf_Hit& "
                    "hit2A )");
  }
  const ets_FloatVec& a = first.vecE;
  const ets_FloatVec& b = second.vecE;
  // A vector without the scale weight counts no scale difference.
  const float weight = a.size() > 9 ? a[9] : 0.0f;
  const float dx = a[0] - b[0];
  const float dy = a[1] - b[1];
  const float scaleTerm = weight * (a[2] - b[2]);
  return (dx * dx + dy * dy) * std::exp2(-(a[2] + b[2])) + scaleTerm * scaleTerm;
}

bool vlf_TiledDetector::createGraph(const vde_DetInfo& info, egp_SpatialGraph& graph) const {
  scanTracerE.object<vlf_Tracer>().getRefGraph(graph);
  const ets_Float3DMat pose =
      vde_poseMat(ets_Float3DVec(info.tiltE, info.panE, info.rollE), vde_CONVENTION_1);
  const float s = info.ulsE.z;
  const ets_Float3DVec centre(info.ulsE.x + patchWidthE * s / 2, info.ulsE.y + patchHeightE * s / 2,
                              0);
  graph.transform(ets_Float3DAlt(centre, s * pose), graph);
  graph.principalMatE = pose;
  return true;
}

namespace {

// The pose rows made orthonormal again after averaging: both moved alike along their sum until
// they are perpendicular, then normalised.
ets_Float3DVec poseOf(const ets_FloatVec& vec) {
  ets_Float3DVec r1(vec[3], vec[4], vec[5]);
  ets_Float3DVec r2(vec[6], vec[7], vec[8]);
  const ets_Float3DVec t = r1 + r2;
  const float tt = t * t;
  const float q = tt > 0 ? (r1 * r2) / tt : 0.0f;
  const float e = std::sqrt(std::max(0.25f - q, 0.0f)) - 0.5f;
  r1 += e * t;
  r2 += e * t;
  r1.normalize();
  r2.normalize();
  return vde_poseVec(ets_Float3DMat::fromRows(r1, r2, r1.cross(r2)), vde_CONVENTION_1);
}

}  // namespace

int32_t vlf_TiledDetector::process(const eim_Image& image, const ets_IntRect& region,
                                   vde_DetInfoArr& detections) const {
  const int32_t spo = scalesPerOctaveE;
  if (spo < 1) throw ert_Error("%s:\nscales per octave (%i) must be at least 1", kProcess, spo);
  if (tileSizeE.widthE < 1 || tileSizeE.heightE < 1) {
    throw ert_Error("%s:\ntile size (%ix%i) must be at least 1x1", kProcess, tileSizeE.widthE,
                    tileSizeE.heightE);
  }
  Scan scan{*this, scanTracerE.object<vlf_Tracer>(), localTracerE.object<vlf_Tracer>()};

  // The searched part of the image.
  const eim_ByteImage whole(image);
  const ets_IntRect bounds(0, 0, whole.width(), whole.height());
  // A region of positive area is cut from the image, even one turned inside out: it overlaps no
  // pixel, so nothing is searched and only the best candidate is reported, as for a region beside
  // the image. Only a region without area means the whole image.
  const bool partial = int64_t{region.width()} * region.height() > 0;
  const ets_IntRect searched = partial ? region.intersection(bounds) : bounds;
  scan.origin = searched.vecMin;
  if (searched == bounds) {
    scan.base = whole;
  } else {
    scan.base.size(searched.width(), searched.height());
    scan.base.copy(whole, searched);
  }
  scan.bestPos = ets_Float2DVec(scan.base.width() / 2.0f, scan.base.height() / 2.0f);

  // The level indices k, scale 2^(k / spo), from the smallest face to the largest usable scale.
  vlf_Specs specs;
  scan.scanTracer.getSpecs(specs);
  const float unit = specs.refDistanceE.valueE;
  // Face sizes are divided by it: 0 or less would give no or negative scales to scan.
  if (!(unit > 0)) {
    throw ert_Error("%s:\nthe scan tracer's reference distance (%g) must be positive", kProcess,
                    unit);
  }
  const float low = minDistanceE / unit;
  float high = maxDistanceE >= 0 ? maxDistanceE / unit : FLT_MAX;
  const float smallest = std::max(std::min(low, high), kSmallestScale);
  high = std::max(high, kSmallestScale);
  const float minWidth =
      minImageSizeE.widthE < 0 ? kMinImageShare * tileSizeE.widthE : minImageSizeE.widthE;
  const float minHeight =
      minImageSizeE.heightE < 0 ? kMinImageShare * tileSizeE.heightE : minImageSizeE.heightE;
  const float largest =
      std::min({high, scan.base.width() / minWidth, scan.base.height() / minHeight});
  // Both ends are rounded to the nearest level, so a largest scale just below the smallest one
  // still rounds to the smallest face's level, which is scanned; only one at least half a level
  // below it leaves none. A searched image of zero width or height has no usable scale at all: its
  // logarithm would be minus infinity, which names no level, so then no level is scanned.
  const int32_t k0 = rnd(spo * std::log2(double{smallest}));
  const int32_t k1 = largest > 0 ? rnd(spo * std::log2(double{largest})) : k0 - 1;

  ebs_BoolArr quadrants = quadrantsE;
  if (quadrants.size() < kQuadrants) {
    quadrants = ebs_BoolArr(kQuadrants);
    quadrants.fill(false);
    quadrants[0] = true;
  }
  detections.size(0);
  const auto* sensitivityOp = sensSclOpE.as<ets_ScalarOperator>();
  const double threshold = sensitivityOp ? sensitivityOp->map(sensitivityE) : 0.0;
  scan.local = localLoggerE;
  scan.global = globalLoggerE;
  scan.global.distanceFunctionE = &globalDev;

  for (int32_t phase = 0; phase < spo; ++phase) {
    int32_t start = phase;
    while (start - spo >= k0) start -= spo;
    while (start < k0) start += spo;
    if (start > k1) continue;
    eim_ByteImage levelImage;
    if (start == 0) {
      levelImage = scan.base;
    } else {
      double factor = std::exp2(static_cast<double>(start) / spo);
      int32_t halvings = 0;
      while (factor > kLargestReductionFactor) {
        factor /= 2;
        ++halvings;
      }
      levelImage = resampled(scan.base, factor);
      for (int32_t i = 0; i < halvings; ++i) levelImage = halved(levelImage);
    }
    for (int32_t q = 0; q < kQuadrants; ++q) {
      if (!quadrants[q]) continue;
      scan.quadrant = q;
      eim_ByteImage turned = rotated(levelImage, q);
      for (int32_t k = start; k <= k1; k += spo) {
        if (k != start) turned = halved(turned);
        scan.scale = static_cast<float>(std::exp2(static_cast<double>(k) / spo));
        scan.level(turned);
      }
    }
  }

  const int32_t clusters = scan.global.cluster();
  for (int32_t i = 0; i < clusters; ++i) {
    const vlf_Hit hit = scan.global.avgHit(i);
    const double v =
        std::log(std::max(double{hit.weightE}, 1.0)) / std::log(double{stageBaseE}) - threshold;
    if (v < 0) continue;
    const auto s = static_cast<float>(std::exp2(double{hit.vecE[2]}));
    const ets_Float3DVec pose = poseOf(hit.vecE);
    const ets_Float3DVec uls(hit.vecE[0] - s * patchWidthE / 2 + scan.origin.x,
                             hit.vecE[1] - s * patchHeightE / 2 + scan.origin.y, s);
    detections.append(
        vde_DetInfo(uls, static_cast<float>(v / (v + 1)), pose.x, pose.y, pose.z, 0, 1));
  }
  if (detections.size() == 0) {
    const float s = scan.bestScale;
    const ets_Float3DVec uls(scan.bestPos.x - s * patchWidthE / 2 + scan.origin.x,
                             scan.bestPos.y - s * patchHeightE / 2 + scan.origin.y, s);
    detections.append(vde_DetInfo(uls, -1, 0, 0, 0, 0, 1));
  }
  return detections.size();
}

}  // namespace pictor
