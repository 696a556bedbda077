#include "pictor/face_toolkit/vin/tile_tracers.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/filter_warp.h"
#include "pictor/face_toolkit/ert/format.h"
#include "pictor/face_toolkit/ets/linear/maps.h"
#include "pictor/face_toolkit/vlf/feature.h"

namespace pictor {

namespace {

constexpr float kPixelScale = 0.0078f;  // as the float networks were trained
constexpr int32_t kInt8SampleExp = -7;
constexpr float kWarpScaleThreshold = 2.0f;

template <class Net>
constexpr bool kIsInt8 = std::is_same_v<Net, vin_Int8Net>;

// The error texts name the float or the 8-bit tracer, whichever family the networks are of.
template <class Net>
const char* familyName() {
  return kIsInt8<Net> ? "vin_TileMergeScanInt8Tracer" : "vin_TileMergeScanTracer";
}

template <class Net>
std::string initTilingSignature() {
  return ert_format(
      "void %s::initTiling( const eim_ByteImage& srcA, int32 x0A, int32 y0A, int32 xStepA, "
      "int32 yStepA, int32 xStepsA, int32 yStepsA )",
      familyName<Net>());
}

template <class Net>
std::string evaluateSignature() {
  return ert_format(
      "int32 %s::evaluate( const eim_ByteImage& imageA, vlf_WayPoint& wayPointA ) const",
      familyName<Net>());
}

bool inside(const eim_ByteImage& image, int32_t x, int32_t y, const vin_ImageSize& size) {
  return x >= 0 && y >= 0 && int64_t{x} + size.w <= image.width() &&
         int64_t{y} + size.h <= image.height();
}

// The 8-bit tile: pixel - 128 at exponent -7; outside the image the border pixels repeat, and an
// image without pixels gives zeros.
void extractTile(const eim_ByteImage& image, int32_t x0, int32_t y0, const vin_ImageSize& size,
                 vin_Int8Image& tile, ebs_ObjectStack&) {
  tile.size(size);
  tile.exp(kInt8SampleExp);
  if (image.width() <= 0 || image.height() <= 0) {
    std::fill(tile.data(), tile.data() + tile.valueCount(), int8_t{0});
    return;
  }
  const bool cut = inside(image, x0, y0, size);
  for (int32_t y = 0; y < size.h; ++y) {
    const int32_t sourceY = cut ? y0 + y : std::clamp(y0 + y, 0, image.height() - 1);
    const uint8_t* in = image.row(sourceY);
    int8_t* out = tile.row(y);
    for (int32_t x = 0; x < size.w; ++x) {
      const int32_t sourceX = cut ? x0 + x : std::clamp(x0 + x, 0, image.width() - 1);
      out[x] = static_cast<int8_t>(in[sourceX] - 128);
    }
  }
}

// The float tile: (pixel - 128) x 0.0078; a tile reaching outside is warped by translation.
void extractTile(const eim_ByteImage& image, int32_t x0, int32_t y0, const vin_ImageSize& size,
                 vin_Image& tile, ebs_ObjectStack& stack) {
  tile.size(size.w, size.h);
  const eim_ByteImage* source = &image;
  int32_t left = x0;
  int32_t top = y0;
  ebs_StackScope scope(stack);
  if (!inside(image, x0, y0, size)) {
    auto& warped = stack.push<eim_ByteImage>();
    const ets_Float2DAlt shift(ets_Float2DVec(static_cast<float>(-x0), static_cast<float>(-y0)),
                               ets_Float2DMat::identity());
    eim_filterWarp(warped, image, shift, size.w, size.h, kWarpScaleThreshold, true);
    source = &warped;
    left = 0;
    top = 0;
  }
  for (int32_t y = 0; y < size.h; ++y) {
    const uint8_t* in = source->row(top + y) + left;
    float* out = tile.row(y);
    for (int32_t x = 0; x < size.w; ++x) out[x] = (in[x] - 128) * kPixelScale;
  }
}

void sizeImage(vin_Image& image, const vin_ImageSize& size) { image.size(size.w, size.h); }
void sizeImage(vin_Int8Image& image, const vin_ImageSize& size) { image.size(size); }

bool isEmpty(const vin_Image& image) { return image.size() == 0; }
bool isEmpty(const vin_Int8Image& image) { return image.valueCount() == 0; }

void forward(const vin_Net& net, const vin_Offset& fOff, const vin_Offset& rOff,
             const vin_Image& front, vin_Image& result, ebs_ObjectStack&) {
  net.fwdMap(fOff, rOff, front, result);
}

void forward(const vin_Int8Net& net, const vin_Offset& fOff, const vin_Offset& rOff,
             const vin_Int8Image& front, vin_Int8Image& result, ebs_ObjectStack& stack) {
  net.fwdMap(fOff, rOff, front, result, stack);
}

template <class T>
const T& referencedOrThrow(const ebs_ObjectRef& ref, const char* className, const char* getter,
                           const char* argument, const char* what) {
  if (ref.empty()) {
    throw ert_Error("%s:\nno %s specified",
                    ert_format("void %s::%s( %s ) const", className, getter, argument), what);
  }
  return ref.object<T>();
}

}  // namespace

template <class Net, class Image>
const Net& vin_TmplTileMergeScanTracer<Net, Image>::tileNet(const char* signatureText) const {
  if constexpr (kIsInt8<Net>) {
    const auto* net = ebs_cast<Net>(tileNetE.resolvedE);
    if (!net) throw ert_Error("%s: tile-net missing\n", signatureText);
    return *net;
  } else {
    return tileNetE.refE.template object<Net>();
  }
}

template <class Net, class Image>
const Net& vin_TmplTileMergeScanTracer<Net, Image>::mergeNet(const char* signatureText) const {
  if constexpr (kIsInt8<Net>) {
    const auto* net = ebs_cast<Net>(mergeNetE.resolvedE);
    if (!net) throw ert_Error("%s: merge-net missing\n", signatureText);
    return *net;
  } else {
    return mergeNetE.refE.template object<Net>();
  }
}

template <class Net, class Image>
void vin_TmplTileMergeScanTracer<Net, Image>::checkMergeArea(const char* signatureText,
                                                             const Net& tile,
                                                             const Net& merge) const {
  const vin_ImageSize& tileResult = tile.rArea();
  const vin_ImageSize& mergeFront = merge.fArea();
  if (int64_t{mergeFront.w} != 2 * int64_t{tileResult.w} ||
      int64_t{mergeFront.h} != 2 * int64_t{tileResult.h}) {
    throw ert_Error("%s: tile-merge area mismatch\n", signatureText);
  }
}

template <class Net, class Image>
void vin_TmplTileMergeScanTracer<Net, Image>::runTile(const Net& tile, const eim_ByteImage& image,
                                                      int32_t x, int32_t y, const vin_Offset& rOff,
                                                      Image& result, ebs_ObjectStack& stack) const {
  ebs_StackScope scope(stack);
  auto& tileImage = stack.push<Image>();
  extractTile(image, x, y, tile.fArea(), tileImage, stack);
  forward(tile, vin_Offset(0, 0), rOff, tileImage, result, stack);
}

template <class Net, class Image>
void vin_TmplTileMergeScanTracer<Net, Image>::initTiling(const eim_ByteImage& source, int32_t x0,
                                                         int32_t y0, int32_t xStep, int32_t yStep,
                                                         int32_t xSteps, int32_t ySteps) {
  const bool optimized = kIsInt8<Net> ? optimizedTilingE : true;
  if (!optimized) return;
  const std::string sig = initTilingSignature<Net>();
  const Net& tile = tileNet(sig.c_str());
  const Net& merge = mergeNet(sig.c_str());
  const vin_ImageSize& front = tile.fArea();
  const vin_ImageSize& result = tile.rArea();
  if (xStep != front.w) throw ert_Error("%s: x-tile mismatch( %i vs. %i)\n", sig, front.w, xStep);
  if (yStep != front.h) throw ert_Error("%s: y-tile mismatch( %i vs. %i)\n", sig, front.h, yStep);
  checkMergeArea(sig.c_str(), tile, merge);
  // Way points are placed by dividing by the tile size, and the map needs whole tiles.
  if (front.w < 1 || front.h < 1) throw ert_Error("%s: tile-net front area is empty\n", sig);
  if (xSteps < 0 || ySteps < 0) throw ert_Error("%s: negative tile count\n", sig);

  const vin_ImageSize mapSize(ert_sizeProduct(int64_t{xSteps} + 1, result.w),
                              ert_sizeProduct(int64_t{ySteps} + 1, result.h));
  tileSizeE = front;
  originE = ets_Int2DVec(x0, y0);
  sizeImage(tileMapE, mapSize);
  ebs_ObjectStack stack;
  for (int32_t j = 0; j <= ySteps; ++j) {
    for (int32_t i = 0; i <= xSteps; ++i) {
      runTile(tile, source, x0 + i * front.w, y0 + j * front.h,
              vin_Offset(i * result.w, j * result.h), tileMapE, stack);
    }
  }
}

template <class Net, class Image>
void vin_TmplTileMergeScanTracer<Net, Image>::mergeOutput(const eim_ByteImage& image,
                                                          vlf_WayPoint& wayPoint,
                                                          Image& output) const {
  const std::string sig = evaluateSignature<Net>();
  const ets_Float2DVec pos = wayPoint.posE;
  ebs_ObjectStack& pool = wayPoint.poolE;
  const bool optimized = kIsInt8<Net> ? optimizedTilingE : true;
  if (optimized) {
    if (isEmpty(tileMapE)) throw ert_Error("%s:\ntiling has not been initialized", sig);
    const Net& merge = mergeNet(sig.c_str());
    const vin_ImageSize& mergeFront = merge.fArea();
    sizeImage(output, merge.rArea());
    // The block whose centre, a tile corner, lies nearest to pos.
    const auto w = static_cast<float>(tileSizeE.w);
    const auto h = static_cast<float>(tileSizeE.h);
    const auto bx = static_cast<int32_t>(std::lrintf((pos.x - originE.x - w) / w));
    const auto by = static_cast<int32_t>(std::lrintf((pos.y - originE.y - h) / h));
    forward(merge, vin_Offset(bx * (mergeFront.w >> 1), by * (mergeFront.h >> 1)), vin_Offset(0, 0),
            tileMapE, output, pool);
    return;
  }
  const Net& tile = tileNet(sig.c_str());
  const Net& merge = mergeNet(sig.c_str());
  checkMergeArea(sig.c_str(), tile, merge);
  ebs_StackScope scope(pool);
  auto& mergeInput = pool.push<Image>();
  sizeImage(mergeInput, merge.fArea());
  sizeImage(output, merge.rArea());
  const vin_ImageSize& front = tile.fArea();
  const vin_ImageSize& result = tile.rArea();
  const int32_t ax = static_cast<int32_t>(std::lrintf(pos.x)) - front.w;
  const int32_t ay = static_cast<int32_t>(std::lrintf(pos.y)) - front.h;
  for (int32_t j = 0; j < 2; ++j) {
    for (int32_t i = 0; i < 2; ++i) {
      runTile(tile, image, ax + i * front.w, ay + j * front.h,
              vin_Offset(i * result.w, j * result.h), mergeInput, pool);
    }
  }
  forward(merge, vin_Offset(0, 0), vin_Offset(0, 0), mergeInput, output, pool);
}

template <class Net, class Image>
void vin_TmplTileMergeScanTracer<Net, Image>::attachSharedData(ebs_Object& shared) {
  tileNetE.attach(shared, &vin_Int8Net::staticClassId());
  mergeNetE.attach(shared, &vin_Int8Net::staticClassId());
}

template <class Net, class Image>
void vin_TmplTileMergeScanTracer<Net, Image>::detachSharedData(ebs_Object& shared) {
  tileNetE.detach(shared);
  mergeNetE.detach(shared);
}

template <class Net, class Image>
void vin_TmplTileMergeScanTracer<Net, Image>::resolve() {
  tileNetE.resolve(&Net::staticClassId());
  mergeNetE.resolve(&Net::staticClassId());
}

template <class Net, class Image>
void vin_TmplTileMergeScanTracer<Net, Image>::getReferenced(egp_SpatialGraph& graph) const {
  graph = referencedOrThrow<egp_SpatialGraph>(refGraphRefE, className(), "getRefGraph",
                                              "egp_SpatialGraph& graphA", "ref graph");
}

template <class Net, class Image>
void vin_TmplTileMergeScanTracer<Net, Image>::getReferenced(vlf_Specs& specs) const {
  specs = referencedOrThrow<vlf_Specs>(specsRefE, className(), "getSpecs", "vlf_Specs& specsA",
                                       "specs");
}

template <class Net, class Image>
int32_t vin_TmplActivityTileTracer<Net, Image>::evaluate(const eim_ByteImage& image,
                                                         vlf_WayPoint& wayPoint) const {
  ebs_ObjectStack& pool = wayPoint.poolE;
  // Gives the scratch objects back on errors too, so that the way point can still be reset.
  ebs_StackScope scope(pool);
  auto& output = pool.push<Image>();
  this->mergeOutput(image, wayPoint, output);
  auto& values = pool.push<ets_FloatVec>();
  vin_valuesOf(output, values);
  const ets_FloatVec* read = &values;
  if (!vecMapE.empty()) {
    auto& mapped = pool.push<ets_FloatVec>();
    vecMapE.template object<ets_VectorMap>().map(values, mapped);
    read = &mapped;
  }
  vin_requireIndex(evaluateSignature<Net>().c_str(), "act index", actIndexE, read->size());
  if (actIndexE != -1) vin_addActivity(wayPoint, (*read)[actIndexE], this->rejThrE);
  if (wayPoint.statusE == 0) ++wayPoint.stageE;
  return wayPoint.statusE;
}

template class vin_TmplTileMergeScanTracer<vin_Net, vin_Image>;
template class vin_TmplTileMergeScanTracer<vin_Int8Net, vin_Int8Image>;
template class vin_TmplActivityTileTracer<vin_Net, vin_Image>;
template class vin_TmplActivityTileTracer<vin_Int8Net, vin_Int8Image>;

EBS_DEFINE_CLASS(vin_TileMergeScanTracer);
EBS_DEFINE_CLASS(vin_TileMergeScanInt8Tracer);
EBS_DEFINE_CLASS(vin_HmsTileMergeScanInt8Tracer);

namespace {

// The fields that the two activity tracers share, in their stored order.
template <class Tracer>
void describeActivityTracer(ebs_Schema<Tracer>& s) {
  s.braced();
  s.field(
      "tile net =      ", [](Tracer & self) -> auto& { return self.tileNetE.refE; });
  s.field(
      "merge net =     ", [](Tracer & self) -> auto& { return self.mergeNetE.refE; });
  s.field("vec map =       ", &Tracer::vecMapE);
  s.field("ref graph ref = ", &Tracer::refGraphRefE);
  s.field("specs ref =     ", &Tracer::specsRefE);
  s.field("act index =     ", &Tracer::actIndexE);
  s.field("rej thr =       ", &Tracer::rejThrE);
}

}  // namespace

void vin_TileMergeScanTracer::describe(ebs_Schema<Self>& s) {
  s.version(100);
  describeActivityTracer(s);
  s.afterChange([](Self& self) { self.resolve(); });
}

void vin_TileMergeScanInt8Tracer::describe(ebs_Schema<Self>& s) {
  s.version(101);
  describeActivityTracer(s);
  // Binary data has the switch from 1.01 on; text names it whenever it holds it.
  s.field("optimized tiling = ", &Self::optimizedTilingE).since(101).binaryOnly().notCopied();
  s.field("optimized tiling = ", &Self::optimizedTilingE).textOnly();
  s.afterChange([](Self& self) { self.resolve(); });
}

void vin_HmsTileMergeScanInt8Tracer::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field(
      "tile net =         ", [](Self & self) -> auto& { return self.tileNetE.refE; });
  s.field(
      "merge net =        ", [](Self & self) -> auto& { return self.mergeNetE.refE; });
  s.field("ref graph ref =    ", &Self::refGraphRefE);
  s.field("specs ref =        ", &Self::specsRefE);
  s.field("rej thr =          ", &Self::rejThrE);
  s.field("optimized tiling = ", &Self::optimizedTilingE);
  s.field("one act =          ", &Self::oneActE);
  s.field("zero act =         ", &Self::zeroActE);
  s.field("ground act =       ", &Self::groundActE);
  s.field("wpa scl =          ", &Self::wpaSclE);
  s.field("diag =             ", &Self::diagE);
  s.field("offs =             ", &Self::offsE);
  s.afterChange([](Self& self) { self.resolve(); });
}

void vin_HmsTileMergeScanInt8Tracer::getRefGraph(egp_SpatialGraph& graph) const {
  graph = refGraphRefE.object<egp_SpatialGraph>();
}

void vin_HmsTileMergeScanInt8Tracer::getSpecs(vlf_Specs& specs) const {
  specs = specsRefE.object<vlf_Specs>();
}

int32_t vin_HmsTileMergeScanInt8Tracer::evaluate(const eim_ByteImage& image,
                                                 vlf_WayPoint& wayPoint) const {
  ebs_ObjectStack& pool = wayPoint.poolE;
  // As above: the scratch objects come back on errors too.
  ebs_StackScope scope(pool);
  auto& output = pool.push<vin_Int8Image>();
  mergeOutput(image, wayPoint, output);
  auto& values = pool.push<ets_FloatVec>();
  vin_valuesOf(output, values);
  auto& c = pool.push<ets_FloatVec>();
  const double mass =
      vin_rowProfiles(values, output.width(), output.height(), zeroActE, groundActE, c);
  vin_scaleRows(evaluateSignature<vin_Int8Net>().c_str(), diagE, offsE, c);
  vin_addMass(wayPoint, mass, wpaSclE, rejThrE);

  // Fixed rows; scale and angles are replaced, not added.
  const int32_t rows = c.size();
  if (rows > 0) wayPoint.posE.x += c[0];
  if (rows > 1) wayPoint.posE.y += c[1];
  if (rows > 2) wayPoint.lScaleE = c[2];
  if (rows > 3) wayPoint.rollE = c[3];
  if (rows > 4) wayPoint.panE = c[4];
  if (rows > 5) wayPoint.tiltE = c[5];
  if (wayPoint.statusE == 0) ++wayPoint.stageE;
  return wayPoint.statusE;
}

}  // namespace pictor
