#include "pictor/face_toolkit/vlf/channel_arr.h"

#include <algorithm>
#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {
namespace {

constexpr const char* kRead = "esm_InStream& vlf_ChannelArr::read( esm_InStream& inA )";
constexpr const char* kInit =
    "void vlf_ChannelArr::init( float rollStartA, float rollRangeA, int32 patchWidthA, int32 "
    "patchHeightA ) const";
constexpr float kMinOverlap = 0.01f;    // degrees
constexpr float kMinRollRange = 1;      // degrees
constexpr float kPoseTolerance = 0.1f;  // degrees
constexpr float kQuarterTurn = 90;

bool covered(const vlf_Specs& specs, float rollStart, float rollRange) {
  return vlf_rollOverlap(specs, rollStart, rollRange) > kMinOverlap;
}

// The feature, when it meets the range, then its turns by 90, 180 and 270 degrees that do.
void addWithTurns(const ebs_ObjectPtr& feature, float rollStart, float rollRange,
                  std::vector<ebs_ObjectPtr>& active) {
  vlf_Specs turned = vlf_channelFeature(feature).specs();
  if (covered(turned, rollStart, rollRange)) active.push_back(feature);
  for (int32_t quarter = 1; quarter <= 3; ++quarter) {
    turned.addRoll(kQuarterTurn);
    if (!covered(turned, rollStart, rollRange)) continue;
    ebs_ObjectPtr copy = feature->clone();
    vlf_channelFeature(copy).roll(kQuarterTurn * static_cast<float>(quarter));
    active.push_back(std::move(copy));
  }
}

bool within(float value, float centre, float deviation) {
  return std::fabs(value - centre) <= deviation + kPoseTolerance;
}

}  // namespace

EBS_DEFINE_CLASS(vlf_ChannelArr);

void vlf_ChannelArr::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("feature list = ", &Self::featureListE).notCopied();
  s.afterRead([](Self& self) {
    for (int32_t i = 0; i < self.featureListE.size(); ++i) {
      const ebs_ObjectPtr& element = self.featureListE.objectPtr(i);
      if (!ebs_cast<vlf_Feature>(element.get())) {
        throw ert_Error("%s:\nincorrect feature (%s)", kRead,
                        element ? element->className() : "NULL");
      }
    }
  });
  // A copy works with the same features, not with clones of them.
  s.afterAssign([](Self& self, const Self& source) {
    self.featureListE.assign(source.featureListE, ebs_SHARE_OBJECTS);
  });
  s.afterChange([](Self& self) {
    self.activeE.clear();
    self.selectionE.clear();
  });
}

int32_t vlf_ChannelArr::patchWidth() const {
  return featureListE.size() > 0 ? featureListE.object<vlf_Feature>(0).patchWidth() : 0;
}

int32_t vlf_ChannelArr::patchHeight() const {
  return featureListE.size() > 0 ? featureListE.object<vlf_Feature>(0).patchHeight() : 0;
}

void vlf_ChannelArr::init(float rollStart, float rollRange, int32_t patchWidthA,
                          int32_t patchHeightA) const {
  invAreaE = static_cast<float>(1.0 / (static_cast<double>(patchWidthA) * patchHeightA));
  activeE.clear();
  selectionE.clear();
  const float range = std::max(rollRange, kMinRollRange);
  std::vector<ebs_ObjectPtr>& active = activeE;
  for (int32_t i = 0; i < featureListE.size(); ++i) {
    const ebs_ObjectPtr& listed = featureListE.objectPtr(i);
    const vlf_Feature& feature = featureListE.object<vlf_Feature>(i);
    if (feature.patchWidth() != patchWidth() || feature.patchHeight() != patchHeight()) {
      throw ert_Error("%s:\ninconsistent feature patch size", kInit);
    }
    addWithTurns(listed, rollStart, range, active);
    if (feature.specs().panE == 0) continue;
    // The other profile: the mirror image, and its turns.
    ebs_ObjectPtr mirrored = feature.clone();
    vlf_channelFeature(mirrored).mirror(0);
    addWithTurns(mirrored, rollStart, range, active);
  }
  selectionE.reserve(activeE.size());
}

void vlf_ChannelArr::clipStages(int32_t n) const {
  for (const ebs_ObjectPtr& channel : activeE) {
    vlf_Feature& feature = vlf_channelFeature(channel);
    feature.activeStages(feature.stages() - n);
  }
}

int32_t vlf_ChannelArr::prescan(const vlf_Patch& window, float minVariance) const {
  const float variance = vlf_windowVariance(window, invAreaE);
  if (!(variance > minVariance)) return 0;
  const auto norm = static_cast<float>(1 / std::sqrt(double{variance}));
  selectionE.clear();
  for (int32_t k = 0; k < activeCount(); ++k) {
    if (active(k).process(window, norm) >= 0) selectionE.push_back(k);
  }
  return static_cast<int32_t>(selectionE.size());
}

void vlf_ChannelArr::select(const vlf_ChannelArr& pre) const {
  selectionE.clear();
  for (int32_t k = 0; k < activeCount(); ++k) {
    const vlf_Specs& main = active(k).specs();
    for (const int32_t accepted : pre.selectionE) {
      const vlf_Specs& p = pre.active(accepted).specs();
      if (within(main.tiltE, p.tiltE, p.tiltDevE) && within(main.panE, p.panE, p.panDevE) &&
          within(main.rollE, p.rollE, p.rollDevE)) {
        selectionE.push_back(k);
        break;
      }
    }
  }
}

void vlf_ChannelArr::evaluate(const vlf_Patch& window, int32_t k, vlf_HitRecorder& recorder) const {
  const vlf_Feature& channel = active(k);
  opinionE.reset();
  channel.process(window, opinionE);
  recorder.record(window, opinionE, channel.specs(), k);
}

void vlf_ChannelArr::evaluateSelected(const vlf_Patch& window, vlf_HitRecorder& recorder) const {
  for (const int32_t k : selectionE) evaluate(window, k, recorder);
}

void vlf_ChannelArr::evaluateAll(const vlf_Patch& window, vlf_HitRecorder& recorder) const {
  for (int32_t k = 0; k < activeCount(); ++k) evaluate(window, k, recorder);
}

}  // namespace pictor
