#include "pictor/face_toolkit/vfr/live_check.h"

#include <cmath>

#include "pictor/face_toolkit/ebs/collections/object_set.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/ets/linear/maps.h"
#include "pictor/face_toolkit/vfr/face_alignment.h"

namespace pictor {

EBS_DEFINE_CLASS(vfr_LiveCheckModule);

namespace {

constexpr const char* kInProcess = "void vfr_LiveCheckModule::inProcess() const";

const ets_VectorMap& analyser(const ebs_ObjectSet& maps, int32_t id) {
  const auto* map = dynamic_cast<const ets_VectorMap*>(maps.objectRef(id).get());
  // A set without a vector map under the id would be mapped through a null pointer.
  if (!map) throw ert_Error("%s:\nanalyzer %i is no vector map", kInProcess, id);
  return *map;
}

}  // namespace

void vfr_LiveCheckModule::describe(ebs_Schema<Self>& s) {
  s.version(101);
  s.field("ref graph =         ", &Self::refGraphE);
  s.field("scale factor =      ", &Self::scaleFactorE);
  s.field("work width =        ", &Self::workWidthE);
  s.field("hist equalization = ", &Self::histEqualizationE);
  s.field("gabor param =       ", &Self::gaborParamE);
  s.field("analyzer ref = ", &Self::analyzerE);
  s.field("buf size = ", &Self::bufSizeE);
  s.field("fermi factor = ", &Self::fermiFactorE).since(101);
  s.afterRead([](Self& self) {
    self.reset();
    self.sizedE = false;
  });
}

void vfr_LiveCheckModule::reset() { frameE = 0; }

void vfr_LiveCheckModule::resolveFileRefs() {
  if (!refGraphE.empty()) refGraphE->resolveFileRefs();
  if (!analyzerE.empty()) analyzerE->resolveFileRefs();
}

ebs_ObjectPtr vfr_LiveCheckModule::execute(const ebs_String& command,
                                           const ebs_ObjectList& arguments) {
  if (!canExecute(command)) return Base::execute(command, arguments);
  reset();
  return {};
}

const void* vfr_LiveCheckModule::execute(const ebs_String& command, const void* arguments) {
  if (!canExecute(command)) return Base::execute(command, arguments);
  reset();
  return nullptr;
}

// The unit vector of the jet magnitudes at the reference's nodes, bent onto the face.
ets_FloatVec vfr_LiveCheckModule::featureVector(const epi_CommonDCR& carrier) const {
  const auto& picture = ebs_checkedCast<eim_ByteImage>(carrier.item(epi_MAIN_BYTE_IMAGE));
  const egp_SpatialGraph& landmarks = carrier.spatialGraph(epi_MAIN_SPATIAL_GRAPH);
  egp_SpatialGraph reference = refGraphE.object<egp_SpatialGraph>();
  reference.scale(scaleFactorE, reference.center(), reference);

  vfr_AlignedFace face = vfr_alignFace(picture, landmarks, reference, workWidthE, workWidthE);
  if (histEqualizationE) vfr_equalizeFace(face.picture, face.graph);
  vfr_extractJets(face.picture, gaborParamE, face.graph, ebs_BitField::all(), jetsE);

  ets_FloatVec features;
  const int32_t count = jetsE.size() * jetsE.jetLength();
  features.size(count);
  for (int32_t i = 0; i < count; ++i) features[i] = jetsE.data()[i].abs;
  features.normalize();
  return features;
}

float vfr_LiveCheckModule::spread(const std::vector<ets_FloatVec>& ring) {
  // One frame has no spread: dividing its zero sum by (count - 1) = 0 would make the confidence
  // NaN.
  if (ring.size() < 2) return 0;
  const int32_t length = ring[0].size();
  ets_FloatVec mean;
  mean.size(length);
  mean.fill(0);
  for (const ets_FloatVec& vec : ring) {
    // Maps whose results differ in length would be read past the shorter one.
    if (vec.size() != length) {
      throw ert_Error("%s:\nprojections of lengths %i and %i",
                      "static float vfr_LiveCheckModule::spread( const ring& ringA )", length,
                      vec.size());
    }
    for (int32_t i = 0; i < length; ++i) mean[i] += vec[i];
  }
  const auto count = static_cast<float>(ring.size());
  for (float& value : mean) value /= count;
  float sum = 0;
  for (const ets_FloatVec& vec : ring) {
    for (int32_t i = 0; i < length; ++i) {
      const float difference = vec[i] - mean[i];
      sum += difference * difference;
    }
  }
  return sum / (count - 1);
}

// Files the frame's projections, and scores once the rings are full.
float vfr_LiveCheckModule::score(const ets_FloatVec& features) const {
  const auto& maps = analyzerE.object<ebs_ObjectSet>();
  const size_t slot = static_cast<size_t>(frameE % bufSizeE);
  analyser(maps, 0).map(features, ring1E[slot]);
  analyser(maps, 1).map(features, ring2E[slot]);
  if (frameE < bufSizeE - 1) return 0;
  const float argument = (spread(ring1E) - spread(ring2E)) * fermiFactorE;
  return static_cast<float>(1.0 / (1.0 + std::exp(-double{argument})));
}

void vfr_LiveCheckModule::inProcess() const {
  // Rings of no frames would leave the frame's slot a remainder of a division by zero.
  if (bufSizeE < 1) throw ert_Error("%s:\nbuf size %i holds no frame", kInProcess, bufSizeE);
  // Sized anew also when an assignment has changed the buffer size since: the frame's slot would
  // otherwise lie past the rings.
  if (!sizedE || ring1E.size() != static_cast<size_t>(bufSizeE)) {
    ring1E.assign(static_cast<size_t>(bufSizeE), ets_FloatVec());
    ring2E.assign(static_cast<size_t>(bufSizeE), ets_FloatVec());
    frameE = 0;
    sizedE = true;
  }
  epi_CommonDCR& carrier = inputDCR();
  const ets_FloatVec features = featureVector(carrier);
  carrier.confidence(analyzerE.empty() ? 0 : score(features));
  // Only the slot and whether the rings are full matter, so the count stays below two rings, and
  // a long sequence never overflows it.
  ++frameE;
  if (frameE >= 2 * static_cast<int64_t>(bufSizeE)) frameE -= bufSizeE;
}

}  // namespace pictor
