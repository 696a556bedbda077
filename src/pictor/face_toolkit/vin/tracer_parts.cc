#include "pictor/face_toolkit/vin/tracer_parts.h"

#include <algorithm>
#include <cmath>

#include "pictor/face_toolkit/ebs/collections/sorted_set.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/eim/filter_warp.h"
#include "pictor/face_toolkit/ert/format.h"
#include "pictor/face_toolkit/vlf/tracer.h"

namespace pictor {

namespace {

// Samples were trained on (pixel - 128) x 0.0078, not / 128.
constexpr float kPixelScale = 0.0078f;
constexpr int32_t kInt8SampleExp = -7;
constexpr float kWarpScaleThreshold = 2.0f;
constexpr double kDegree = 3.14159265358979323846 / 180.0;

// The network named by the reference in the shared set, or null.
const ebs_Object* namedObject(const ebs_ObjectRef& ref, ebs_Object& shared) {
  const auto* name = ref.as<ebs_StringObj>();
  const auto* set = ebs_cast<ebs_ObjectSSet>(&shared);
  if (!name || !set || !set->contains(name->value())) return nullptr;
  return set->objectRef(name->value()).get();
}

bool hasClass(const ebs_Object* object, const ebs_ClassId* required) {
  return object && (!required || ebs_isKindOf(*object, *required));
}

// The sample's pixels: the image itself with the window's origin when the window lies inside
// and warp is off, else a warped copy from the pool.
struct SampleSource {
  const eim_ByteImage* pixels;
  int32_t x0;
  int32_t y0;
};

SampleSource sampleSource(const eim_ByteImage& image, vlf_WayPoint& wayPoint, bool warp,
                          const vin_ImageSize& size) {
  const ets_Float2DVec p = wayPoint.posE;
  const auto x0 = static_cast<int32_t>(std::lrint(p.x - 0.5 * size.w));
  const auto y0 = static_cast<int32_t>(std::lrint(p.y - 0.5 * size.h));
  if (!warp && x0 >= 0 && y0 >= 0 && int64_t{x0} + size.w <= image.width() &&
      int64_t{y0} + size.h <= image.height()) {
    return {&image, x0, y0};
  }
  ets_Float2DMat m = ets_Float2DMat::identity();
  if (warp) {
    const double angle = -wayPoint.rollE * kDegree;
    const double scale = std::pow(10.0, -wayPoint.lScaleE);
    const auto c = static_cast<float>(scale * std::cos(angle));
    const auto s = static_cast<float>(scale * std::sin(angle));
    m = ets_Float2DMat(c, -s, s, c);
  }
  // q -> M q + centre - M p puts p on the sample centre.
  const ets_Float2DVec centre(static_cast<float>(0.5 * size.w), static_cast<float>(0.5 * size.h));
  const ets_Float2DAlt transform(centre - ets_Float2DAlt({}, m) * p, m);
  auto& warped = wayPoint.poolE.push<eim_ByteImage>();
  eim_filterWarp(warped, image, transform, size.w, size.h, kWarpScaleThreshold, true);
  return {&warped, 0, 0};
}

template <class Sample, class Convert>
void fillSample(const eim_ByteImage& image, vlf_WayPoint& wayPoint, bool warp,
                const vin_ImageSize& size, Sample& sample, Convert convert) {
  ebs_StackScope scope(wayPoint.poolE);
  const SampleSource source = sampleSource(image, wayPoint, warp, size);
  for (int32_t y = 0; y < size.h; ++y) {
    const uint8_t* in = source.pixels->row(source.y0 + y) + source.x0;
    auto* out = sample.row(y);
    for (int32_t x = 0; x < size.w; ++x) out[x] = convert(in[x]);
  }
}

}  // namespace

void vin_NetSlot::resolve(const ebs_ClassId* required) {
  const ebs_Object* object = refE.get();
  resolvedE =
      object && !ebs_cast<ebs_StringObj>(object) && hasClass(object, required) ? object : nullptr;
}

void vin_NetSlot::attach(ebs_Object& shared, const ebs_ClassId* required) {
  const ebs_Object* named = namedObject(refE, shared);
  if (hasClass(named, required)) resolvedE = named;
}

void vin_NetSlot::detach(ebs_Object& shared) {
  const ebs_Object* named = namedObject(refE, shared);
  if (named && named == resolvedE) resolvedE = nullptr;
}

void vin_sampleImage(const eim_ByteImage& image, vlf_WayPoint& wayPoint, bool warp,
                     const vin_ImageSize& size, vin_Image& sample) {
  sample.size(size.w, size.h);
  fillSample(image, wayPoint, warp, size, sample,
             [](uint8_t pixel) { return (pixel - 128) * kPixelScale; });
}

void vin_sampleImage(const eim_ByteImage& image, vlf_WayPoint& wayPoint, bool warp,
                     const vin_ImageSize& size, vin_Int8Image& sample) {
  sample.size(size);
  sample.exp(kInt8SampleExp);
  fillSample(image, wayPoint, warp, size, sample,
             [](uint8_t pixel) { return static_cast<int8_t>(pixel - 128); });
}

void vin_valuesOf(const vin_Image& output, ets_FloatVec& out) {
  out.size(output.size());
  std::copy(output.data(), output.data() + output.size(), out.data());
}

void vin_valuesOf(const vin_Int8Image& output, ets_FloatVec& out) {
  out.size(output.valueCount());
  const float unit = std::ldexp(1.0f, output.exp());
  for (int32_t i = 0; i < output.valueCount(); ++i) out[i] = output[i] * unit;
}

namespace {

template <class Net, class Image>
void runNet(const Net& net, const eim_ByteImage& image, vlf_WayPoint& wayPoint, bool warp,
            ets_FloatVec& out) {
  ebs_StackScope scope(wayPoint.poolE);
  auto& front = wayPoint.poolE.push<Image>();
  auto& result = wayPoint.poolE.push<Image>();
  if constexpr (std::is_same_v<Image, vin_Image>) {
    result.size(net.rArea().w, net.rArea().h);
    vin_sampleImage(image, wayPoint, warp, net.fArea(), front);
    net.fwdMap(front, result);
  } else {
    result.size(net.rArea());
    vin_sampleImage(image, wayPoint, warp, net.fArea(), front);
    net.fwdMap(front, result, wayPoint.poolE);
  }
  vin_valuesOf(result, out);
}

}  // namespace

void vin_runOnSample(const ebs_Object* net, const char* signature, const eim_ByteImage& image,
                     vlf_WayPoint& wayPoint, bool warp, ets_FloatVec& out) {
  if (!net) throw ert_Error("%s:\nmissing network", signature);
  if (const auto* floatNet = ebs_cast<vin_Net>(net)) {
    runNet<vin_Net, vin_Image>(*floatNet, image, wayPoint, warp, out);
  } else if (const auto* int8Net = ebs_cast<vin_Int8Net>(net)) {
    runNet<vin_Int8Net, vin_Int8Image>(*int8Net, image, wayPoint, warp, out);
  } else {
    throw ert_Error("%s:\ninvalid network", signature);
  }
}

void vin_requireIndex(const char* signature, const char* name, int32_t index, int32_t count) {
  if (index == -1 || (index >= 0 && index < count)) return;
  throw ert_Error("%s:\n%s %i is outside the network output (%i values)", signature, name, index,
                  count);
}

// The margin is the float difference of the float activity and threshold, as for the network
// features; only the gain drawn from it is computed in double.
void vin_addActivity(vlf_WayPoint& wayPoint, float value, float rejThr) {
  wayPoint.activityE += value;
  const float margin = wayPoint.activityE - rejThr;
  wayPoint.statusE = margin > 0 ? 0 : -1;
  const double gain = margin > 0 ? double{margin} + 1 : 1 / (1 - double{margin});
  wayPoint.confidenceE += static_cast<float>(gain);
}

double vin_rowProfiles(const ets_FloatVec& values, int32_t width, int32_t height, float zeroAct,
                       float groundAct, ets_FloatVec& centroids) {
  centroids.size(height);
  // Columns sit at -1 ... 1; a single column at 0.
  const float step = 2.0f / static_cast<float>(std::max(width - 1, 1));
  const float first = width > 1 ? -1.0f : 0.0f;
  double mass = 0;
  for (int32_t r = 0; r < height; ++r) {
    const float* row = values.data() + int64_t{r} * width;
    float weights = 0;
    float moment = 0;
    float f = first;
    for (int32_t j = 0; j < width; ++j) {
      const float weight = std::max(0.0f, row[j] - zeroAct);
      weights += weight;
      moment += f * weight;
      f += step;
    }
    // The ground joins the row's weight sum, not its first weight.
    const float weightSum = groundAct + weights;
    centroids[r] = weightSum > 0 ? moment / weightSum : moment;
    mass += weightSum;
  }
  return mass;
}

void vin_scaleRows(const char* signature, const ets_FloatVec& diag, const ets_FloatVec& offs,
                   ets_FloatVec& centroids) {
  const int32_t rows = centroids.size();
  if ((diag.size() != 0 && diag.size() < rows) || (offs.size() != 0 && offs.size() < rows)) {
    throw ert_Error("%s:\ndiag (%i) or offs (%i) is shorter than the %i output rows", signature,
                    diag.size(), offs.size(), rows);
  }
  if (diag.size() != 0) {
    for (int32_t r = 0; r < rows; ++r) centroids[r] *= diag[r];
  }
  if (offs.size() != 0) {
    for (int32_t r = 0; r < rows; ++r) centroids[r] += offs[r];
  }
}

void vin_addMass(vlf_WayPoint& wayPoint, double mass, float wpaScl, float rejThr) {
  wayPoint.activityE = static_cast<float>(wayPoint.activityE + mass * wpaScl);
  wayPoint.statusE = wayPoint.activityE > rejThr ? 0 : -1;
  wayPoint.confidenceE += rejThr > 0 ? wayPoint.activityE / rejThr : 1.0f;
}

}  // namespace pictor
