#include "pictor/face_toolkit/vin/net_tracers.h"

#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/ets/linear/maps.h"
#include "pictor/face_toolkit/vlf/feature.h"
#include "pictor/face_toolkit/vlf/patch.h"

namespace pictor {

EBS_DEFINE_CLASS(vin_NetTracer);
EBS_DEFINE_CLASS(vin_HmsTracer);

namespace {

constexpr const char* kNetEvaluate =
    "int32 vin_NetTracer::evaluate( const eim_ByteImage& imageA, vlf_WayPoint& wayPointA ) const";
constexpr const char* kHmsEvaluate =
    "int32 vin_HmsTracer::evaluate( const eim_ByteImage& imageA, vlf_WayPoint& wayPointA ) const";

template <class T>
const T& referenced(const ebs_ObjectRef& ref, const char* signature, const char* what) {
  if (ref.empty()) throw ert_Error("%s:\nno %s specified", signature, what);
  return ref.object<T>();
}

// l scale and roll add up over stages when the sample was warped by them, else are replaced.
void update(float& value, float output, bool add) { value = add ? value + output : output; }

bool exceeds(float magnitude, float limit) { return limit >= 0 && std::fabs(magnitude) > limit; }

}  // namespace

void vin_NetTracer::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field("warp input =     ", &Self::warpInputE);
  s.field(
      "net =            ", [](Self & self) -> auto& { return self.netE.refE; });
  s.field("vec map =        ", &Self::vecMapE);
  s.field("ref graph ref =  ", &Self::refGraphRefE);
  s.field("specs ref =      ", &Self::specsRefE);
  s.field("act index =      ", &Self::actIndexE);
  s.field("x index =        ", &Self::xIndexE);
  s.field("y index =        ", &Self::yIndexE);
  s.field("l scale index =  ", &Self::lScaleIndexE);
  s.field("roll index =     ", &Self::rollIndexE);
  s.field("tilt index =     ", &Self::tiltIndexE);
  s.field("pan index =      ", &Self::panIndexE);
  s.field("rej thr =        ", &Self::rejThrE);
  s.field("trans limit =    ", &Self::transLimitE);
  s.field("l scale limit =  ", &Self::lScaleLimitE);
  s.field("roll limit =     ", &Self::rollLimitE);
  s.field("cos roll index = ", &Self::cosRollIndexE);
  s.field("cos roll limit = ", &Self::cosRollLimitE);
  s.afterChange([](Self& self) { self.netE.resolve(); });
}

void vin_NetTracer::getRefGraph(egp_SpatialGraph& graph) const {
  graph = referenced<egp_SpatialGraph>(
      refGraphRefE, "void vin_NetTracer::getRefGraph( egp_SpatialGraph& graphA ) const",
      "ref graph");
}

void vin_NetTracer::getSpecs(vlf_Specs& specs) const {
  specs = referenced<vlf_Specs>(specsRefE,
                                "void vin_NetTracer::getSpecs( vlf_Specs& specsA ) const", "specs");
}

vlf_PatchSize vin_NetTracer::sampleSize() const {
  if (netE.refE.empty()) {
    throw ert_Error("%s:\nno network specified", "vlf_PatchSize vin_NetTracer::sampleSize() const");
  }
  const vin_ImageSize* front = nullptr;
  if (const auto* floatNet = ebs_cast<vin_Net>(netE.resolvedE)) front = &floatNet->fArea();
  if (const auto* int8Net = ebs_cast<vin_Int8Net>(netE.resolvedE)) front = &int8Net->fArea();
  return front ? vlf_PatchSize(front->w, front->h) : vlf_PatchSize(0, 0);
}

void vin_NetTracer::specs(const vlf_Specs& specs) { specsRefE = specs; }

void vin_NetTracer::refGraph(const egp_SpatialGraph& graph) { refGraphRefE = graph; }

void vin_NetTracer::clear() {
  netE.refE.release();
  netE.resolvedE = nullptr;
}

// Only the elements that the read-out takes are checked: x and y are read together or not at
// all, and the cos roll element only under a limit, so an index left in a field that is not read
// refuses nothing.
void vin_NetTracer::checkIndices(int32_t outputSize) const {
  const bool moves = xIndexE != -1 && yIndexE != -1;
  const bool cosRoll = cosRollLimitE >= 0;
  const struct {
    const char* name;
    int32_t index;
    bool read;
  } indices[] = {{"act index", actIndexE, true},   {"x index", xIndexE, moves},
                 {"y index", yIndexE, moves},      {"l scale index", lScaleIndexE, true},
                 {"roll index", rollIndexE, true}, {"tilt index", tiltIndexE, true},
                 {"pan index", panIndexE, true},   {"cos roll index", cosRollIndexE, cosRoll}};
  for (const auto& entry : indices) {
    if (entry.read) vin_requireIndex(kNetEvaluate, entry.name, entry.index, outputSize);
  }
}

int32_t vin_NetTracer::evaluate(const eim_ByteImage& image, vlf_WayPoint& wayPoint) const {
  // Gives the scratch objects back on errors too, so that the way point can still be reset.
  ebs_StackScope scope(wayPoint.poolE);
  auto& output = wayPoint.poolE.push<ets_FloatVec>();
  vin_runOnSample(netE.resolvedE, kNetEvaluate, image, wayPoint, warpInputE, output);
  if (!vecMapE.empty()) {
    auto& mapped = wayPoint.poolE.push<ets_FloatVec>();
    vecMapE.object<ets_VectorMap>().map(output, mapped);
    checkIndices(mapped.size());
    readOut(mapped, wayPoint);
  } else {
    checkIndices(output.size());
    readOut(output, wayPoint);
  }
  return wayPoint.statusE;
}

void vin_NetTracer::readOut(const ets_FloatVec& v, vlf_WayPoint& wayPoint) const {
  if (actIndexE != -1) vin_addActivity(wayPoint, v[actIndexE], rejThrE);
  if (xIndexE != -1 && yIndexE != -1) {
    const ets_Float2DVec move(v[xIndexE], v[yIndexE]);
    wayPoint.posE += move;
    if (transLimitE >= 0 && move.x * move.x + move.y * move.y > transLimitE * transLimitE) {
      wayPoint.statusE = -1;
    }
  }
  if (lScaleIndexE != -1) {
    update(wayPoint.lScaleE, v[lScaleIndexE], warpInputE);
    if (exceeds(v[lScaleIndexE], lScaleLimitE)) wayPoint.statusE = -1;
  }
  if (rollIndexE != -1) {
    update(wayPoint.rollE, v[rollIndexE], warpInputE);
    if (exceeds(v[rollIndexE], rollLimitE)) wayPoint.statusE = -1;
  }
  if (tiltIndexE != -1) wayPoint.tiltE = v[tiltIndexE];
  if (panIndexE != -1) wayPoint.panE = v[panIndexE];
  if (cosRollIndexE != -1 && cosRollLimitE >= 0 && v[cosRollIndexE] < cosRollLimitE) {
    wayPoint.statusE = -1;
  }
  if (wayPoint.statusE == 0) ++wayPoint.stageE;
}

void vin_HmsTracer::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field("warp input =      ", &Self::warpInputE);
  s.field(
      "net =             ", [](Self & self) -> auto& { return self.netE.refE; });
  s.field("one act =         ", &Self::oneActE);
  s.field("zero act =        ", &Self::zeroActE);
  s.field("ground act =      ", &Self::groundActE);
  s.field("wpa scl =         ", &Self::wpaSclE);
  s.field("ref graph ref =   ", &Self::refGraphRefE);
  s.field("specs ref =       ", &Self::specsRefE);
  s.field("diag =            ", &Self::diagE);
  s.field("offs =            ", &Self::offsE);
  s.field("net row idx arr = ", &Self::netRowIdxArrE);
  s.field("rej thr =         ", &Self::rejThrE);
  s.afterChange([](Self& self) { self.netE.resolve(); });
}

int32_t vin_HmsTracer::row(Row entry, int32_t rows) const {
  if (entry >= netRowIdxArrE.size()) return -1;
  const int32_t index = netRowIdxArrE[entry];
  vin_requireIndex(kHmsEvaluate, "net row idx arr entry", index, rows);
  return index;
}

int32_t vin_HmsTracer::evaluate(const eim_ByteImage& image, vlf_WayPoint& wayPoint) const {
  // As for the vector tracer: the scratch objects come back on errors too, so that the way point
  // can still be reset.
  ebs_StackScope scope(wayPoint.poolE);
  auto& values = wayPoint.poolE.push<ets_FloatVec>();
  vin_runOnSample(netE.resolvedE, kHmsEvaluate, image, wayPoint, warpInputE, values);
  const vin_ImageSize& area = ebs_cast<vin_Net>(netE.resolvedE)
                                  ? ebs_cast<vin_Net>(netE.resolvedE)->rArea()
                                  : ebs_cast<vin_Int8Net>(netE.resolvedE)->rArea();
  auto& c = wayPoint.poolE.push<ets_FloatVec>();
  const double mass = vin_rowProfiles(values, area.w, area.h, zeroActE, groundActE, c);
  vin_scaleRows(kHmsEvaluate, diagE, offsE, c);
  int32_t rowOf[kRowCount];
  for (int32_t entry = 0; entry < kRowCount; ++entry) rowOf[entry] = row(Row(entry), c.size());
  vin_addMass(wayPoint, mass, wpaSclE, rejThrE);

  if (rowOf[kX] != -1) wayPoint.posE.x += c[rowOf[kX]];
  if (rowOf[kY] != -1) wayPoint.posE.y += c[rowOf[kY]];
  if (rowOf[kLScale] != -1) update(wayPoint.lScaleE, c[rowOf[kLScale]], warpInputE);
  if (rowOf[kRoll] != -1) update(wayPoint.rollE, c[rowOf[kRoll]], warpInputE);
  if (rowOf[kPan] != -1) wayPoint.panE = c[rowOf[kPan]];
  if (rowOf[kTilt] != -1) wayPoint.tiltE = c[rowOf[kTilt]];
  if (wayPoint.statusE == 0) ++wayPoint.stageE;
  return wayPoint.statusE;
}

}  // namespace pictor
