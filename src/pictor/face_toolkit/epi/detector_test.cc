#include "pictor/face_toolkit/epi/detector_test.h"

#include <unistd.h>

#include <vector>

#include "pictor/face_toolkit/ebs/collections/object_list.h"
#include "pictor/face_toolkit/ebs/collections/object_set.h"
#include "pictor/face_toolkit/ebs/paths.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/ebs/values/time_stamp.h"
#include "pictor/face_toolkit/egp/alignment.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/rgb_byte_image.h"
#include "pictor/face_toolkit/epi/image_input.h"
#include "pictor/face_toolkit/epi/module.h"

namespace pictor {

EBS_DEFINE_CLASS(epi_DetectorTest);

namespace {

constexpr const char* kRun = "void epi_DetectorTest::run() const";

// Ids of the ground truth's records.
constexpr int32_t kImageFileId = 0;
constexpr int32_t kFacesId = 9;
constexpr int32_t kFaceGraphId = 2;

constexpr double kPixelsPerMegapixel = 1e6;

// The last face that reaches the highest similarity of at least the threshold, or -1.
int32_t matchingFace(const egp_SpatialGraph& detected, const ebs_ObjectList* faces,
                     float threshold) {
  int32_t match = -1;
  float best = threshold;
  for (int32_t i = 0; faces && i < faces->size(); ++i) {
    const auto* face = faces->objectPtr(i).as<ebs_ObjectSet>();
    if (!face || !face->contains(kFaceGraphId)) continue;
    const auto* graph = face->objectRef(kFaceGraphId).as<egp_SpatialGraph>();
    if (!graph) continue;  // no graph to compare: as a face without one, it never matches
    const float similarity = egp_sim2D(detected, *graph);
    if (similarity >= best) {
      best = similarity;
      match = i;
    }
  }
  return match;
}

}  // namespace

void epi_DetectorTest::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("module =              ", &Self::moduleE);
  s.field("min distance =        ", &Self::minDistanceE);
  s.field("max distance =        ", &Self::maxDistanceE);
  s.field("max roll =            ", &Self::maxRollE);
  s.field("ground truth =        ", &Self::groundTruthE);
  s.field("graph sim threshold = ", &Self::graphSimThresholdE);
  s.field("max fpr =             ", &Self::maxFprE);
  s.field("max fnr =             ", &Self::maxFnrE);
}

void epi_DetectorTest::run() const {
  if (moduleE.empty()) throw ert_Error("%s:\nno module defined", kRun);
  if (!moduleE.as<epi_Module>()) throw ert_Error("%s:\nunknown module defined", kRun);
  if (groundTruthE.empty()) throw ert_Error("%s:\nno ground truth defined", kRun);
  const auto* images = groundTruthE.as<ebs_ObjectList>();
  if (!images) throw ert_Error("%s:\nunknown ground truth format", kRun);

  ebs_ObjectRef configured = *moduleE;
  auto& module = configured.object<epi_Module>();
  const float range[] = {minDistanceE, maxDistanceE};
  module.execute("set range", range);
  module.execute("set roll", &maxRollE);
  const ebs_ObjectRef running = module;
  const auto& tested = running.object<epi_Module>();

  epi_CommonDCR carrier;
  eim_RGBByteImage image;
  int64_t pixels = 0;
  double seconds = 0;
  int32_t falsePositives = 0;
  int32_t objects = 0;
  int32_t misses = 0;
  for (int32_t n = 0; n < images->size(); ++n) {
    const auto& record = images->object<ebs_ObjectSet>(n);
    if (!record.contains(kImageFileId)) throw ert_Error("%s:\nimage file missing", kRun);
    const ebs_ObjectList* faces =
        record.contains(kFacesId) ? record.objectRef(kFacesId).as<ebs_ObjectList>() : nullptr;
    std::vector<bool> found(faces ? faces->size() : 0, false);

    const ebs_String& name = ebs_unboxString(record.objectRef(kImageFileId).object(), kRun);
    image.readFile(ebs_resolvePath(name, ebs_kSearchPathVariable, R_OK));
    const ebs_Time start;
    image >> carrier;
    tested.in(carrier);
    seconds += ebs_Time().time() - start.time();

    for (carrier = tested.out(); carrier.approved(); carrier = tested.out()) {
      const int32_t match =
          matchingFace(carrier.spatialGraph(epi_MAIN_SPATIAL_GRAPH), faces, graphSimThresholdE);
      if (match < 0) {
        ++falsePositives;
      } else {
        found[match] = true;
      }
    }
    pixels += int64_t{image.width()} * image.height();
    objects += static_cast<int32_t>(found.size());
    for (const bool face : found) misses += !face;
  }

  const float fpr =
      pixels > 0 ? static_cast<float>(falsePositives * kPixelsPerMegapixel / pixels) : 0;
  const float time = pixels > 0 ? static_cast<float>(seconds * kPixelsPerMegapixel / pixels) : 0;
  const float fnr = objects >= 1 ? static_cast<float>(misses) / objects : 0;
  print("images  = %i\n", images->size());
  print("pixels  = %g\n", static_cast<double>(pixels));
  print("objects = %i\n", objects);
  print("FPR     = %g (FP/MPixel)\n", fpr);
  print("FNR     = %g\n", fnr);
  print("Time    = %g (Seconds/MPixel)\n", time);
  if (fpr > maxFprE)
    throw ert_Error("%s:\nFPR (%g) exceeds expected maximum (%g)", kRun, fpr, maxFprE);
  if (fnr > maxFnrE)
    throw ert_Error("%s:\nFNR (%g) exceeds expected maximum (%g)", kRun, fnr, maxFnrE);
}

}  // namespace pictor
