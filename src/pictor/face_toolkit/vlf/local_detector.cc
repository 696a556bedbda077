#include "pictor/face_toolkit/vlf/local_detector.h"

#include <algorithm>
#include <cmath>

#include "pictor/face_toolkit/ebs/arrays/sorting.h"
#include "pictor/face_toolkit/ebs/collections/collection.h"
#include "pictor/face_toolkit/ebs/collections/object_list.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/graph_services.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/vde/pose.h"

namespace pictor {
namespace {

constexpr const char* kFeature =
    "const vlf_Feature& vlf_LocalDetector::feature( const ebs_String& tagA ) const";
constexpr const char* kSpecs = "const vlf_Specs& vlf_LocalDetector::specs() const";
constexpr const char* kInit = "void vlf_LocalDetector::init() const";
constexpr const char* kProcess =
    "float vlf_LocalDetector::process( const eim_ByteImage& imageA, const egp_SpatialGraph& "
    "inGraphA, egp_SpatialGraph& outGraphA ) const";

constexpr double kNoVotes = 1e-10;
constexpr double kVoteScale = 0.002;  // from mean votes per node to the confidence's argument

// tanh(x / 2), from the side where the exponential is small.
double halfTanh(double x) {
  if (x > 0) return (1 - std::exp(-x)) / (1 + std::exp(-x));
  return (std::exp(x) - 1) / (std::exp(x) + 1);
}

}  // namespace

EBS_DEFINE_CLASS(vlf_LocalDetector);

void vlf_LocalDetector::describe(ebs_Schema<Self>& s) {
  s.version(101);
  s.field("patch size =           ", &Self::patchSizeE);
  s.field("scan width =           ", &Self::scanWidthE);
  s.field("scan height =          ", &Self::scanHeightE);
  s.field("stride =               ", &Self::strideE).since(101);
  s.field("dense conf thr =       ", &Self::denseConfThrE).since(101);
  s.field("interpolated warping = ", &Self::interpolatedWarpingE);
  s.field("warp scale threshold = ", &Self::warpScaleThresholdE);
  s.field("ref graph =         ", &Self::refGraphE);
  // Text lists the nodes with their tags and then the features; binary has the positions and the
  // features here and the tags further on.
  s.custom(&Self::writeNodes, &Self::readNodes).textOnly();
  s.custom([](const Self& self, esm_OutStream& out) { out << self.scanNodesE; },
           [](Self& self, esm_InStream& in) { in >> self.scanNodesE; })
      .binaryOnly();
  s.field("feature arr =       ", &Self::featureArrE).binaryOnly();
  s.field("stage base = ", &Self::stageBaseE);
  s.field("outlier distance =  ", &Self::outlierDistanceE);
  s.custom([](const Self& self, esm_OutStream& out) { out << self.tagsE; },
           [](Self& self, esm_InStream& in) { in >> self.tagsE; })
      .binaryOnly();
  s.field("reset undetected positions = ", &Self::resetUndetectedPositionsE);
  s.field("keep input nodes =           ", &Self::keepInputNodesE);
  s.field("specs =     ", &Self::specsE);
  s.field("shape map = ", &Self::shapeMapE);
  s.copied(&Self::tagsE);
  s.copied(&Self::scanNodesE);
  // Binary data gives the tags apart from the positions; node i would otherwise have no tag, or a
  // tag without a position, and the tag lookup would name the wrong node.
  s.afterRead([](Self& self) {
    if (self.tagsE.size() != self.scanNodesE.size()) {
      throw ert_Error("%s:\n%i tags for %i scan nodes",
                      "esm_InStream& vlf_LocalDetector::read( esm_InStream& inA )",
                      self.tagsE.size(), self.scanNodesE.size());
    }
  });
  s.afterChange([](Self& self) { self.initializedE = false; });
}

void vlf_LocalDetector::writeNodes(esm_OutStream& out) const {
  out.label("scan nodes:\n");
  for (int32_t i = 0; i < scanNodesE.size(); ++i) {
    out << tagsE[i] << " ";
    out.field("", scanNodesE[i]);
  }
  out.label("end_of_nodes\n");
  out.field("feature arr =       ", featureArrE);
}

void vlf_LocalDetector::readNodes(esm_InStream& in) {
  if (in.match("scan data:")) {
    readScanData(in);
    return;
  }
  in.expect("scan nodes:");
  ebs_StringList tags;
  ege_Cluster2D nodes;
  while (!in.matchOrEnd("end_of_nodes")) {
    tags.append(in.value<ebs_String>());
    nodes.append(in.value<ets_Float2DVec>());
  }
  tagsE = tags;
  scanNodesE = nodes;
  in.field("feature arr =", featureArrE);
}

// The older form: per node its tag, its position and optionally its feature, which may also be
// taken from another local detector by the tag.
void vlf_LocalDetector::readScanData(esm_InStream& in) {
  ebs_StringList tags;
  ege_Cluster2D nodes;
  ebs_ObjectList features;
  while (!in.matchOrEnd("end_of_data")) {
    const auto tag = in.value<ebs_String>();
    tags.append(tag);
    nodes.append(in.value<ets_Float2DVec>());
    ebs_ObjectRef element;
    if (in.match("feature =")) {
      element.read(in);
      if (const auto* other = element.as<vlf_LocalDetector>())
        element.setClone(&other->feature(tag));
    }
    features.append(std::move(element));
  }
  tagsE = tags;
  scanNodesE = nodes;
  featureArrE = features;
}

ets_Float2DVec vlf_LocalDetector::nominalPose() const {
  const vlf_Specs& pose = specs();
  return {pose.tiltE, pose.panE};
}

const vlf_Feature& vlf_LocalDetector::feature(const ebs_String& tag) const {
  const int32_t index = tagsE.index(tag);
  if (index >= tagsE.size()) throw ert_Error("%s:\ncould not find tag '%s'", kFeature, tag);
  const auto* collection = featureArrE.as<ebs_ObjectCollection>();
  if (!collection) throw ert_Error("%s:\nno features specified", kFeature);
  const auto* found = index < collection->size()
                          ? ebs_cast<vlf_Feature>(collection->objectPtr(index).get())
                          : nullptr;
  if (!found) throw ert_Error("%s:\nno feature for tag '%s' available", kFeature, tag);
  return *found;
}

const vlf_Specs& vlf_LocalDetector::specs() const {
  if (const auto* own = specsE.as<vlf_Specs>()) return *own;
  const auto* collection = featureArrE.as<ebs_ObjectCollection>();
  if (!collection || collection->size() == 0) {
    throw ert_Error("%s:\ndetector has no features", kSpecs);
  }
  return collection->object<vlf_Feature>(0).specs();
}

// The nodes, the window and the stride are fields that a caller may set after the features were
// taken, so the scan checks them on every call.
void vlf_LocalDetector::checkScan(const std::vector<ebs_ObjectPtr>& features) const {
  // Each scan node reads its own feature, whose window must lie within the searched patch.
  if (static_cast<int32_t>(features.size()) < scanNodesE.size()) {
    throw ert_Error("%s:\n%i features for %i scan nodes", kInit,
                    static_cast<int32_t>(features.size()), scanNodesE.size());
  }
  for (int32_t i = 0; i < scanNodesE.size(); ++i) {
    const auto* feature = ebs_cast<vlf_Feature>(features[i].get());
    if (!feature) throw ert_Error("%s:\nno feature for scan node %i", kInit, i);
    if (feature->patchWidth() > patchSizeE.widthE || feature->patchHeight() > patchSizeE.heightE) {
      throw ert_Error("%s:\nfeature of %i x %i exceeds the patch size %i x %i", kInit,
                      feature->patchWidth(), feature->patchHeight(), patchSizeE.widthE,
                      patchSizeE.heightE);
    }
  }
  // A stride below 1 would never leave the first window of a node's search.
  if (strideE < 1) throw ert_Error("%s:\nstride %i does not advance the scan", kInit, strideE);
}

void vlf_LocalDetector::init() const {
  if (initializedE) return;
  std::vector<ebs_ObjectPtr> features;
  if (featureArrE) {
    const auto* collection = featureArrE.as<ebs_ObjectCollection>();
    if (!collection) {
      throw ert_Error("%s:\nfeatureArrE contains wrong object (%s)", kInit,
                      featureArrE->className());
    }
    for (int32_t i = 0; i < collection->size(); ++i) features.push_back(collection->objectPtr(i));
  }
  checkScan(features);
  featuresE = std::move(features);
  initializedE = true;
}

// Every window of the node's search area votes for its upper left corner.
vlf_LocalDetector::Found vlf_LocalDetector::search(const vlf_Feature& feature,
                                                   const ets_Float2DVec& expected) const {
  const eim_ByteImage& work = fitE.subImage();
  const int32_t w = patchSizeE.widthE, h = patchSizeE.heightE;
  const int32_t step = strideE, half = strideE / 2;
  const int32_t activeStages = feature.activeStages();
  const auto x0 = static_cast<int32_t>(std::lrintf(expected.x - 0.5f * (w + scanWidthE)));
  const auto y0 = static_cast<int32_t>(std::lrintf(expected.y - 0.5f * (h + scanHeightE)));
  vlf_Patch patch(w, h, work.width(), work.height(), work.width() + 1);

  Found found;
  double sumX = 0, sumY = 0, votes = 0;
  const auto vote = [&](int32_t x, int32_t y) {
    patch.place(x, y, work, sumE, squaresE);
    vlf_Opinion opinion = vlf_Opinion::fresh();
    feature.process(patch, opinion);
    double weight = opinion.confidenceE;
    if (opinion.statusE != vlf_kRejected) {
      found.detected = true;
    } else {
      const int32_t missed = std::max(activeStages - static_cast<int32_t>(opinion.stageE), 0);
      weight = static_cast<float>(weight * std::pow(double{stageBaseE}, missed));
    }
    sumX += weight * x;
    sumY += weight * y;
    votes += weight;
    return opinion.score();
  };
  for (int32_t y = std::max(y0 + half, half);
       y <= std::min(work.height() - h - half, y0 + scanHeightE); y += step) {
    for (int32_t x = std::max(x0 + half, half);
         x <= std::min(work.width() - w - half, x0 + scanWidthE); x += step) {
      if (!(vote(x, y) > denseConfThrE) || step <= 1) continue;
      for (int32_t k = -half; k <= half; ++k) {
        for (int32_t j = -half; j <= half; ++j) {
          if (j != 0 || k != 0) vote(x + j, y + k);
        }
      }
    }
  }
  found.votes = static_cast<float>(votes);
  found.position = votes > kNoVotes ? ets_Float2DVec(static_cast<float>(sumX / votes + 0.5 * w),
                                                     static_cast<float>(sumY / votes + 0.5 * h))
                                    : expected;
  return found;
}

float vlf_LocalDetector::process(const eim_ByteImage& image, const egp_SpatialGraph& inGraph,
                                 egp_SpatialGraph& outGraph) const {
  init();
  try {
    checkScan(featuresE);
  } catch (const ert_Error&) {
    // Taken anew by the next call, with the settings mended by then.
    initializedE = false;
    throw;
  }
  const auto* refGraph = refGraphE.as<egp_SpatialGraph>();
  if (!refGraph) throw ert_Error("%s:\nmissing or invalid ref graph", kProcess);
  const vlf_Specs& pose = specs();

  fitE.prepare(image, inGraph, *refGraph, scanNodesE, patchSizeE.widthE, patchSizeE.heightE,
               scanWidthE, scanHeightE, warpScaleThresholdE, interpolatedWarpingE);
  vlf_integralImages(fitE.subImage(), sumE, squaresE);
  const ege_Cluster2D& expected = fitE.expected();
  const int32_t n = expected.size();
  ege_Cluster2D found = expected;
  std::vector<bool> detected(n);
  confidencesE.size(n);
  for (int32_t i = 0; i < n; ++i) {
    const Found result = search(static_cast<const vlf_Feature&>(*featuresE[i]), expected[i]);
    found[i] = result.position;
    confidencesE[i] = result.votes;
    detected[i] = result.detected;
  }

  if (outlierDistanceE > 0 && n > 0) {
    const ets_Float2DAlt fit = expected.alt(found, ets_RIGID_MIRROR);
    for (int32_t i = 0; i < n; ++i) {
      const ets_Float2DVec offset = found[i] - fit * expected[i];
      if (offset.x * offset.x + offset.y * offset.y > outlierDistanceE * outlierDistanceE) {
        detected[i] = false;
      }
    }
  }

  ege_Cluster2D from, to;
  if (resetUndetectedPositionsE) {
    from = expected;
    to = found;
    for (int32_t i = 0; i < n; ++i) {
      if (!detected[i]) to[i] = expected[i];
    }
  } else {
    // The stronger half of the nodes, and every further detected one in order of strength.
    ebs_FloatArr sorted;
    const ebs_IntArr order = sorted.sortedIndexArr(confidencesE, ebs_DESCENDING);
    int32_t kept = n / 2;
    while (kept < n && detected[order[kept]]) ++kept;
    for (int32_t i = 0; i < kept; ++i) {
      from.append(expected[order[i]]);
      to.append(found[order[i]]);
    }
  }

  double detectedVotes = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (detected[i]) detectedVotes += confidencesE[i];
  }
  const double confidence = n > 0 ? halfTanh(kVoteScale * detectedVotes / n) : 0;

  egp_SpatialGraph result;
  fitE.bend(from, to, inGraph, keepInputNodesE, result);
  const auto* shapeMap = shapeMapE.as<egp_SpatialMap>();
  if (shapeMapE && !shapeMap) {
    throw ert_Error("%s:\nwrong shape map attached (%s)", kProcess, shapeMapE->className());
  }
  if (shapeMap) {
    egp_SpatialGraph mapped;
    shapeMap->map(result, mapped);
    result = mapped;
  }
  result.principalMatE = vde_poseMat(ets_Float3DVec(pose.tiltE, pose.panE, 0), vde_CONVENTION_0);
  outGraph = result;
  return static_cast<float>(confidence);
}

}  // namespace pictor
