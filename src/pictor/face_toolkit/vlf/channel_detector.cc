#include "pictor/face_toolkit/vlf/channel_detector.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/numeric.h"
#include "pictor/face_toolkit/ebs/collections/strings.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"

namespace pictor {
namespace {

constexpr const char* kOwner = "vlf_ChannelDetector";
constexpr const char* kInit = "void vlf_ChannelDetector::init() const";
constexpr const char* kRead = "esm_InStream& vlf_ChannelDetector::read( esm_InStream& inA )";
constexpr const char* kProcess =
    "int32 vlf_ChannelDetector::process( const eim_ByteImage& imageA, const ets_IntRect& regionA, "
    "vde_DetInfoArr& infoArrA ) const";
constexpr const char* kSetRange =
    "void vlf_ChannelDetector::setRange( float minDistA, float maxDistA )";
constexpr const char* kAverage = "vdt_DetInfo vlf_ChannelDetector::weightedAverage( .... ) const";

constexpr const char* kReference = "reference;";
constexpr float kSmallestScale = 0.2f;
constexpr float kRollSlack = -0.01f;  // degrees of overlap that a kept channel may lack

std::string withoutBlanks(const ebs_String& text) {
  std::string cleaned;
  for (const char c : text.str()) {
    if (c != ' ') cleaned += c;
  }
  return cleaned;
}

// A channel must not read beyond the window that the scan gives it.
void checkFits(const vlf_Feature& channel, int32_t width, int32_t height) {
  if (channel.patchWidth() > width || channel.patchHeight() > height) {
    throw ert_Error("%s:\nfeature of %i x %i exceeds the patch size %i x %i", kInit,
                    channel.patchWidth(), channel.patchHeight(), width, height);
  }
}

const ebs_String& groupName(const ebs_ObjectList& group) {
  return group.object<ebs_StringObj>(0).valueE;
}

// The text form "name = ( feature [change: "command"] [,] ... )", as a feature group.
ebs_ObjectList readGroupEntry(esm_InStream& in) {
  ebs_ObjectList group;
  group.append(ebs_ObjectRef(ebs_StringObj(in.value<ebs_String>())));
  in.expect("=");
  in.expect("(");
  while (!in.match(")")) {
    if (in.eof()) in.expect(")");
    ebs_ObjectRef feature;
    feature.read(in);
    auto* typed = feature.as<vlf_Feature>();
    if (!typed) {
      throw ert_Error("%s:\ninvalid feature (%s)", kRead, feature ? feature->className() : "NULL");
    }
    if (in.match("change:")) vlf_configure(*typed, in.value<ebs_String>());
    group.append(std::move(feature));
    in.match(",");
  }
  return group;
}

// The text form "name : ( "instruction" [,] ... )", as a channel instruction.
ebs_StringListObj readInstructionEntry(esm_InStream& in) {
  ebs_StringListObj entry;
  entry.listE.append(in.value<ebs_String>());
  in.expect(":");
  in.expect("(");
  while (!in.match(")")) {
    if (in.eof()) in.expect(")");
    entry.listE.append(in.value<ebs_String>());
    in.match(",");
  }
  return entry;
}

}  // namespace

// What the detector does at a point of the coarse grid: the prescan channels on the point, and
// the main channels they let through on its neighbourhood; without prescan channels every main
// channel on the point alone.
class vlf_ChannelDetector::Grid {
 public:
  Grid(const vlf_ChannelDetector& detector, int32_t step)
      : d(detector), halfE(step / 2), prescanE(!detector.prescanE.empty()) {
    invAreaE = static_cast<float>(
        1.0 / (static_cast<double>(detector.patchWidth()) * detector.patchHeight()));
  }

  void startScale(float) {}
  void startRow(int32_t) {}

  void visit(int32_t x, int32_t y) {
    if (!prescanE) {
      evaluate(x, y);
      return;
    }
    if (prescan(x, y) == vlf_kRejected) return;
    for (int32_t i = y - halfE; i <= y + halfE; ++i) {
      for (int32_t j = x - halfE; j <= x + halfE; ++j) evaluate(j, i);
    }
  }

 private:
  // The best prescan result; each channel's result (-1 rejected, 0 passed, 1 accepted early)
  // stays for its main channel. A flat window is rejected without asking the channels and leaves
  // their results alone.
  int32_t prescan(int32_t x, int32_t y) {
    const vlf_Patch window = d.scanE.window(x, y);
    const float variance = vlf_windowVariance(window, invAreaE);
    if (!(variance > d.minVarianceE)) return vlf_kRejected;
    const auto norm = static_cast<float>(1 / std::sqrt(double{variance}));
    int32_t answer = vlf_kRejected;
    for (size_t k = 0; k < d.prescanE.size(); ++k) {
      const auto& channel = vlf_channelFeature(d.prescanE[k]);
      const int32_t result = channel.process(window, norm);
      d.prescanResultsE[k] = result;
      answer = std::max(answer, result);
    }
    return answer;
  }

  void evaluate(int32_t x, int32_t y) {
    const vlf_Patch window = d.scanE.window(x, y);
    for (size_t k = 0; k < d.mainE.size(); ++k) {
      if (d.prescanResultsE[k] == vlf_kRejected) continue;
      const auto& channel = vlf_channelFeature(d.mainE[k]);
      d.opinionE.reset();
      channel.process(window, d.opinionE);
      d.scanE.record(window, d.opinionE, channel.specs(), static_cast<int32_t>(k));
    }
  }

  const vlf_ChannelDetector& d;
  int32_t halfE;
  bool prescanE;
  float invAreaE;
};

EBS_DEFINE_CLASS(vlf_ChannelDetector);

void vlf_ChannelDetector::describe(ebs_Schema<Self>& s) {
  s.version(103);
  s.field("patch size =             ", &Self::patchSizeE);
  s.field("min default scale =      ", &Self::minDefaultScaleE);
  s.field("max default scale =      ", &Self::maxDefaultScaleE);
  s.field("default hit limit =      ", &Self::defaultHitLimitE);
  ebs_Field& clippedStages = s.field("default clipped stages = ", &Self::defaultClippedStagesE);
  s.field("min variance =           ", &Self::minVarianceE);
  s.field("scale step =             ", &Self::scaleStepE);
  s.field("border width =           ", &Self::borderWidthE);
  s.field("border height =          ", &Self::borderHeightE);
  s.field("border softening =       ", &Self::borderSofteningE).since(101);
  s.field("use border in eff max scale = ", &Self::useBorderInEffMaxScaleE).since(101);
  s.field("section height =         ", &Self::sectionHeightE).since(103);
  s.field("overlap thr =            ", &Self::overlapThrE);
  s.field("outlier roll dev =       ", &Self::outlierRollDevE);
  s.field("outlier log scale dev =  ", &Self::outlierLogScaleDevE);
  s.field("outlier center dev =     ", &Self::outlierCenterDevE);
  s.field("roll refinement =        ", &Self::rollRefinementE).since(102);
  s.field("ref graph =              ", &Self::refGraphE);
  s.field("ref id 1 =               ", &Self::refId1E);
  s.field("ref id 2 =               ", &Self::refId2E);
  s.custom(&Self::writeFeatureList, &Self::readFeatureList);
  s.copied(&Self::featureListE);
  s.custom(&Self::writeInstructions, &Self::readInstructions);
  s.copied(&Self::channelInstructionsE);
  // Binary data has the default clipped stages here, behind the channel instructions.
  s.binaryPlaceOf(clippedStages);
  s.field("pan map =  ", &Self::panMapE).optional();
  s.field("tilt map = ", &Self::tiltMapE).optional();
  s.copied(&Self::minScaleE);
  s.copied(&Self::maxScaleE);
  s.copied(&Self::hitLimitE);
  s.copied(&Self::clippedStagesE);
  s.afterRead([](Self& self, int32_t version) {
    // Older data measured the centre deviation in half window widths.
    if (version <= 101) self.outlierCenterDevE /= 2;
  });
  s.afterChange([](Self& self) { self.initializedE = false; });
}

void vlf_ChannelDetector::writeFeatureList(esm_OutStream& out) const {
  out.field("feature list =           ", featureListE);
}

void vlf_ChannelDetector::readFeatureList(esm_InStream& in) {
  if (!(in.isText() && in.match("feature table:"))) {
    in.field("feature list =", featureListE);
    return;
  }
  ebs_ObjectList groups;
  while (!in.matchOrEnd("end_of_table")) groups.append(ebs_ObjectRef(readGroupEntry(in)));
  featureListE = std::move(groups);
}

void vlf_ChannelDetector::writeInstructions(esm_OutStream& out) const {
  out.field("channel instructions =   ", channelInstructionsE);
}

void vlf_ChannelDetector::readInstructions(esm_InStream& in) {
  if (!(in.isText() && in.match("channel table:"))) {
    in.field("channel instructions =", channelInstructionsE);
    return;
  }
  ebs_ObjectList entries;
  while (!in.matchOrEnd("end_of_table")) entries.append(ebs_ObjectRef(readInstructionEntry(in)));
  channelInstructionsE = std::move(entries);
}

const egp_SpatialGraph& vlf_ChannelDetector::refGraph() const {
  return refGraphE.object<egp_SpatialGraph>();
}

void vlf_ChannelDetector::setRange(float minDistance, float maxDistance) {
  const float distance = vlf_refDistance(refGraph(), refId1E, refId2E);
  // A zero distance could not turn face sizes into scales either.
  if (!(distance > 0)) {
    throw ert_Error("%s:\nCould not determine reference distance in reference graph", kSetRange);
  }
  const float maxScale = maxDistance / distance;
  const float minScale = std::max(std::min(minDistance / distance, maxScale), kSmallestScale);
  if (minScale != minScaleE || maxScale != maxScaleE) {
    minScaleE = minScale;
    maxScaleE = maxScale;
    initializedE = false;
  }
}

bool vlf_ChannelDetector::setRollRange(float rollStart, float rollRange) {
  if (rollStart != rollStartE || rollRange != rollRangeE) {
    rollStartE = rollStart;
    rollRangeE = rollRange;
    initializedE = false;
  }
  return true;
}

bool vlf_ChannelDetector::setSensitivity(float sensitivity) {
  const int32_t n = base::SaturatingCast<int32_t>(std::nearbyint(sensitivity));
  const int32_t hitLimit =
      n >= 0 ? 1 : static_cast<int32_t>(std::min<int64_t>(1 - int64_t{n}, INT32_MAX));
  const int32_t clipped = std::max(n, 0);
  if (hitLimit != hitLimitE || clipped != clippedStagesE) {
    hitLimitE = hitLimit;
    clippedStagesE = clipped;
    initializedE = false;
  }
  return true;
}

// The flag is set only once the lists are built: a build that fails is tried, and fails, again at
// the next detection, rather than leaving that detection to scan silently with the lists of an
// earlier build.
void vlf_ChannelDetector::init() const {
  if (initializedE) return;
  std::vector<ebs_ObjectPtr> prescan, main;
  for (int32_t e = 0; e < channelInstructionsE.size(); ++e) {
    const ebs_StringList& entry = channelInstructionsE.object<ebs_StringListObj>(e).listE;
    // An entry without even a group name names no group to look up; it gives no channels.
    if (entry.size() == 0) continue;
    const ebs_ObjectList* group = nullptr;
    for (int32_t g = 0; g < featureListE.size() && !group; ++g) {
      const auto& candidate = featureListE.object<ebs_ObjectList>(g);
      if (groupName(candidate) == entry[0]) group = &candidate;
    }
    if (!group) throw ert_Error("%s:\ncould not find feature of name '%s'", kInit, entry[0]);
    const int32_t last = group->size() - 1;
    for (int32_t j = 1; j <= last; ++j) {
      vlf_Feature& feature = const_cast<vlf_Feature&>(group->object<vlf_Feature>(j));
      // Undoes the clipping of an earlier build.
      feature.resetActiveStages();
      for (int32_t t = 1; t < entry.size(); ++t) {
        ebs_ObjectPtr variant = group->objectPtr(j);
        if (withoutBlanks(entry[t]) != kReference) {
          variant = feature.clone();
          vlf_configure(vlf_channelFeature(variant), entry[t]);
        }
        const auto& channel = vlf_channelFeature(variant);
        if (!(vlf_rollOverlap(channel.specs(), rollStartE, rollRangeE) > kRollSlack)) continue;
        checkFits(channel, patchWidth(), patchHeight());
        (j == last ? main : prescan).push_back(std::move(variant));
      }
    }
  }
  if (!prescan.empty() && prescan.size() != main.size()) {
    throw ert_Error("%s:\nnumbers of prescan features and main features differ", kInit);
  }
  const int32_t clipped = clippedStagesE < 0 ? defaultClippedStagesE : clippedStagesE;
  if (clipped >= 1) {
    for (const ebs_ObjectPtr& channel : main) {
      vlf_Feature& feature = vlf_channelFeature(channel);
      feature.activeStages(feature.activeStages() - clipped);
    }
  }
  // The range settings themselves stay unset, so that defaults read later still apply to them.
  effMinScaleE = minScaleE < 0 ? minDefaultScaleE : minScaleE;
  effMaxScaleE = maxScaleE < 0 ? maxDefaultScaleE : maxScaleE;
  effHitLimitE = hitLimitE < 0 ? defaultHitLimitE : hitLimitE;
  prescanE = std::move(prescan);
  mainE = std::move(main);
  prescanResultsE.assign(mainE.size(), vlf_kRejected);
  initializedE = true;
}

int32_t vlf_ChannelDetector::process(const eim_ByteImage& image, const ets_IntRect& region,
                                     vde_DetInfoArr& detections) const {
  init();
  // The window is a field that a caller may set after the lists were built: every call checks
  // the channels against the window it scans, and a refusal has the next call build them anew.
  try {
    for (const std::vector<ebs_ObjectPtr>* list : {&prescanE, &mainE}) {
      for (const ebs_ObjectPtr& channel : *list) {
        checkFits(vlf_channelFeature(channel), patchWidth(), patchHeight());
      }
    }
  } catch (const ert_Error&) {
    initializedE = false;
    throw;
  }
  scanE.begin(image, region);
  if (mainE.empty()) throw ert_Error("%s:\nno active channels", kProcess);
  const bool prescanMode = !prescanE.empty();
  const vlf_Feature& stepChannel = vlf_channelFeature((prescanMode ? prescanE : mainE)[0]);
  std::fill(prescanResultsE.begin(), prescanResultsE.end(),
            prescanMode ? vlf_kRejected : vlf_kPassed);

  const vlf_ScanParams params = vlf_scanParamsOf(*this, effMinScaleE, effMaxScaleE);
  const int32_t step = stepChannel.transRange();
  Grid grid(*this, step);
  scanE.scan(params, step, kOwner, kProcess, grid);

  const vlf_HitGrouping grouping = vlf_hitGroupingOf(*this, effHitLimitE);
  const auto channel = [this](int32_t k) -> const vlf_Feature& {
    return vlf_channelFeature(mainE[k]);
  };
  return scanE.finish(grouping, channel, kAverage, detections);
}

bool vlf_ChannelDetector::createGraph(const vde_DetInfo& info, egp_SpatialGraph& graph) const {
  vcf_placeGraph(refGraph(), info, patchWidth(), patchHeight(), graph);
  return true;
}

}  // namespace pictor
