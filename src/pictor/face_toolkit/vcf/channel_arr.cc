#include "pictor/face_toolkit/vcf/channel_arr.h"

#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/vcf/scan_image.h"

namespace pictor {
namespace {

constexpr const char* kRead = "esm_InStream& vcf_ChannelArr::read( esm_InStream& inA )";
constexpr const char* kInit =
    "void vcf_ChannelArr::init( float rollStartA, float rollRangeA, int32 patchWidthA, int32 "
    "patchHeightA ) const";
constexpr double kMinOverlap = 0.01;    // degrees
constexpr float kMinRollRange = 1;      // degrees
constexpr float kPoseTolerance = 0.1f;  // degrees

bool overlaps(const vcf_Specs& specs, float rollStart, float range) {
  return double{specs.rollOverlap(rollStart, range)} > kMinOverlap;
}

vcf_Feature& asFeature(const ebs_ObjectPtr& pointer) {
  return *ebs_cast<vcf_Feature>(pointer.get());
}

}  // namespace

EBS_DEFINE_CLASS(vcf_ChannelArr);

void vcf_ChannelArr::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("feature list = ", &Self::featureListE);
  s.afterRead([](Self& self) {
    for (int32_t i = 0; i < self.featureListE.size(); ++i) {
      const ebs_ObjectPtr& element = self.featureListE.objectPtr(i);
      if (!element) throw ert_Error("%s:\nmissing feature", kRead);
      if (!ebs_cast<vcf_Feature>(element.get())) {
        throw ert_Error("%s:\ninvalid feature (%s); must inherit vcf_Feature", kRead,
                        element->className());
      }
    }
  });
  s.afterChange([](Self& self) {
    self.derivedE.clear();
    self.activeE.clear();
    self.selectionE.clear();
  });
}

void vcf_ChannelArr::append(const vcf_Feature& feature) {
  featureListE.append(ebs_ObjectRef(feature));
  activeE.clear();
}

int32_t vcf_ChannelArr::patchWidth() const {
  return featureListE.size() > 0 ? feature(0).patchWidth() : 0;
}

int32_t vcf_ChannelArr::patchHeight() const {
  return featureListE.size() > 0 ? feature(0).patchHeight() : 0;
}

void vcf_ChannelArr::addActive(vcf_Feature& feature) const { activeE.push_back(&feature); }

// The feature's turns by 90, 180 and 270 degrees whose roll intervals overlap the range.
void vcf_ChannelArr::addTurns(const vcf_Feature& feature, float rollStart, float range) const {
  vcf_Specs turned = feature.specs();
  for (int32_t quarter = 1; quarter <= 3; ++quarter) {
    turned.addRoll(90);
    if (!overlaps(turned, rollStart, range)) continue;
    ebs_ObjectPtr copy = feature.clone();
    asFeature(copy).roll(90.0f * quarter);
    derivedE.push_back(copy);
    addActive(asFeature(copy));
  }
}

void vcf_ChannelArr::init(float rollStart, float rollRange, int32_t patchWidthA,
                          int32_t patchHeightA) const {
  activeE.clear();
  derivedE.clear();
  selectionE.clear();
  invAreaE = static_cast<float>(1.0 / (static_cast<double>(patchWidthA) * patchHeightA));
  try {
    takeFeatures(rollStart, rollRange);
  } catch (const ert_Error&) {
    // A feature that cannot be turned or mirrored leaves no channel half taken.
    activeE.clear();
    derivedE.clear();
    throw;
  }
  selectionE.reserve(activeE.size());
}

void vcf_ChannelArr::takeFeatures(float rollStart, float rollRange) const {
  const float range = std::max(rollRange, kMinRollRange);
  for (int32_t i = 0; i < featureListE.size(); ++i) {
    // Stage counts are working state of the stored features too: reduceStages sets them.
    vcf_Feature& stored = const_cast<vcf_Feature&>(feature(i));
    if (stored.patchWidth() != patchWidth() || stored.patchHeight() != patchHeight()) {
      activeE.clear();
      derivedE.clear();
      throw ert_Error("%s:\ninconsistent feature patch size", kInit);
    }
    if (overlaps(stored.specs(), rollStart, range)) addActive(stored);
    addTurns(stored, rollStart, range);
    if (stored.specs().panE == 0) continue;
    // The other profile: the mirror image, and its turns.
    ebs_ObjectPtr mirrored = stored.clone();
    asFeature(mirrored).mirror(0);
    if (overlaps(asFeature(mirrored).specs(), rollStart, range)) {
      derivedE.push_back(mirrored);
      addActive(asFeature(mirrored));
    }
    addTurns(asFeature(mirrored), rollStart, range);
  }
}

void vcf_ChannelArr::reduceStages(int32_t n) const {
  for (vcf_Feature* feature : activeE) feature->activeStages(feature->stages() - n);
}

int32_t vcf_ChannelArr::screen(const vcf_Patch& patch, float minVariance) const {
  const auto sum = static_cast<float>(patch.linSum(0, 0, 0, patch.widthE, patch.heightE));
  const auto squares = static_cast<float>(patch.sqrSum(0, 0, 0, patch.widthE, patch.heightE));
  const float mean = invAreaE * sum;
  const float variance = invAreaE * squares - mean * mean;
  // A variance that is no number (a window of no area) counts as flat: a NaN 1 / sigma would
  // otherwise reach every feature.
  if (!(variance > minVariance)) return 0;
  const auto invSigma = static_cast<float>(1 / std::sqrt(double{variance}));
  selectionE.clear();
  for (int32_t i = 0; i < activeCount(); ++i) {
    if (activeE[i]->evaluate(patch, invSigma) >= 0) selectionE.push_back(i);
  }
  return static_cast<int32_t>(selectionE.size());
}

void vcf_ChannelArr::selectCompatible(const vcf_ChannelArr& pre) const {
  selectionE.clear();
  for (int32_t i = 0; i < activeCount(); ++i) {
    const vcf_Specs& main = activeE[i]->specs();
    for (const int32_t accepted : pre.selectionE) {
      if (pre.activeE[accepted]->specs().covers(main.tiltE, main.panE, main.rollE,
                                                kPoseTolerance)) {
        selectionE.push_back(i);
        break;
      }
    }
  }
}

void vcf_ChannelArr::evaluate(const vcf_Patch& patch, int32_t index, vcf_Recorder& recorder) const {
  const vcf_Feature& feature = *activeE[index];
  opinionE.reset(vcf_kRejected);
  feature.evaluate(patch, opinionE);
  recorder.record(patch, opinionE, feature.specs(), index);
}

void vcf_ChannelArr::evaluateSelected(const vcf_Patch& patch, vcf_Recorder& recorder) const {
  for (const int32_t index : selectionE) evaluate(patch, index, recorder);
}

void vcf_ChannelArr::evaluateAll(const vcf_Patch& patch, vcf_Recorder& recorder) const {
  for (int32_t i = 0; i < activeCount(); ++i) evaluate(patch, i, recorder);
}

}  // namespace pictor
