#include "pictor/face_toolkit/vbf/feature.h"

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ert/error.h"
#include "pictor/face_toolkit/vbf/bit_image.h"

namespace pictor {

void vbf_checkPatch(const char* className, int32_t width, int32_t height) {
  if (width < 0 || height < 0 || height > 32 || width > 4096) {
    throw ert_Error("esm_InStream& %s::read( esm_InStream& inA ):\nwindow of %i x %i", className,
                    width, height);
  }
}

void vbf_checkCount(const char* className, const char* array, int64_t size, int64_t count) {
  if (size != count) {
    throw ert_Error("esm_InStream& %s::read( esm_InStream& inA ):\n%s holds %i values, not %i",
                    className, array, static_cast<int32_t>(size), static_cast<int32_t>(count));
  }
}

EBS_DEFINE_ABSTRACT_CLASS(vbf_Feature);

void vbf_Feature::describe(ebs_Schema<Self>& s) { s.equalsDerived(); }

// ---- cascades and sequences

int32_t vbf_StagedFeature::patchWidth() const {
  return featureArrE.empty() ? 0 : featureArrE.object<vbf_Feature>(0).patchWidth();
}

int32_t vbf_StagedFeature::patchHeight() const {
  return featureArrE.empty() ? 0 : featureArrE.object<vbf_Feature>(0).patchHeight();
}

float vbf_StagedFeature::activity(const uint32_t* columns, int32_t stages) const {
  const int32_t n = stages < featureArrE.size() ? stages : featureArrE.size();
  if (n <= 0) return 1;
  const auto count = static_cast<float>(n);
  float sum = -count;
  for (int32_t i = 0; i < n; ++i) {
    // The reader made sure that every stage is a feature.
    const auto& stage = static_cast<const vbf_Feature&>(*featureArrE.objectPtrAt(i));
    const float margin = stage.activity(columns) - thrArrE[i];
    sum += margin * weight(i);
    if (margin < 0) return sum * 0.5f / count;
  }
  return (sum + count) * 0.5f / count;
}

void vbf_StagedFeature::checkStages(const char* className, const ebs_FloatArr* weights) const {
  const int32_t n = featureArrE.size();
  vbf_checkCount(className, "thr arr", thrArrE.size(), n);
  if (weights && !weights->empty()) vbf_checkCount(className, "wgt arr", weights->size(), n);
  int32_t width = 0;
  int32_t height = 0;
  for (int32_t i = 0; i < n; ++i) {
    const auto* stage = featureArrE.objectPtrAt(i).as<vbf_Feature>();
    if (!stage) {
      throw ert_Error("esm_InStream& %s::read( esm_InStream& inA ):\nstage %i is no vbf_Feature",
                      className, i);
    }
    if (i == 0) {
      width = stage->patchWidth();
      height = stage->patchHeight();
    } else if (stage->patchWidth() > width || stage->patchHeight() > height) {
      throw ert_Error(
          "esm_InStream& %s::read( esm_InStream& inA ):\nstage %i of %i x %i exceeds the window "
          "of %i x %i",
          className, i, stage->patchWidth(), stage->patchHeight(), width, height);
    }
  }
}

EBS_DEFINE_CLASS(vbf_Cascade);

void vbf_Cascade::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("feature arr = ", &Self::featureArrE);
  s.field("thr arr =     ", &Self::thrArrE);
  s.field("info = ", &Self::infoE);
  s.afterRead([](Self& self) { self.checkStages("vbf_Cascade", nullptr); });
}

EBS_DEFINE_CLASS(vbf_Sequence);

void vbf_Sequence::describe(ebs_Schema<Self>& s) {
  s.version(101);
  s.field("feature arr = ", &Self::featureArrE);
  s.field("thr arr =     ", &Self::thrArrE);
  s.field("wgt arr =     ", &Self::wgtArrE).since(101);
  s.field("info list = ", &Self::infoListE);
  s.afterRead([](Self& self) { self.checkStages("vbf_Sequence", &self.wgtArrE); });
}

// ---- classifier lists

EBS_DEFINE_CLASS(vbf_FullFeature);

void vbf_FullFeature::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("patch width =  ", &Self::patchWidthE);
  s.field("patch height = ", &Self::patchHeightE);
  s.field("mp arr =       ", &Self::mpArrE);
  s.field("thr arr =      ", &Self::thrArrE);
  s.field("ffc arr =      ", &Self::ffcArrE);
  s.afterRead([](Self& self) {
    constexpr const char* kName = "vbf_FullFeature";
    vbf_checkPatch(kName, self.patchWidthE, self.patchHeightE);
    const int32_t n = self.ffcArrE.size();
    vbf_checkCount(kName, "thr arr", self.thrArrE.size(), n);
    vbf_checkCount(kName, "mp arr", self.mpArrE.size(), int64_t{2} * n * self.patchWidthE);
  });
}

float vbf_FullFeature::activity(const uint32_t* columns) const {
  const int32_t width = patchWidthE;
  const auto* pairs = reinterpret_cast<const uint32_t*>(mpArrE.data());
  float sum = 0;
  for (int32_t j = 0; j < ffcArrE.size(); ++j) {
    uint32_t distance = 0;
    for (int32_t k = 0; k < width; ++k, pairs += 2) {
      distance += vbf_popcount((pairs[1] ^ columns[k]) & pairs[0]);
    }
    distance &= 0xFFFF;
    sum += (thrArrE[j] >= static_cast<int32_t>(distance) ? 1.0f : -1.0f) * ffcArrE[j];
  }
  return sum;
}

EBS_DEFINE_CLASS(vbf_CoverFeature);

void vbf_CoverFeature::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("patch width =     ", &Self::patchWidthE);
  s.field("patch height =    ", &Self::patchHeightE);
  s.field("ptn arr =         ", &Self::ptnArrE);
  s.field("tfc arr =         ", &Self::tfcArrE);
  s.field("activity factor = ", &Self::activityFactorE);
  s.afterRead([](Self& self) {
    constexpr const char* kName = "vbf_CoverFeature";
    vbf_checkPatch(kName, self.patchWidthE, self.patchHeightE);
    const int32_t n = self.tfcArrE.size() / 2;
    vbf_checkCount(kName, "tfc arr", self.tfcArrE.size(), int64_t{2} * n);
    vbf_checkCount(kName, "ptn arr", self.ptnArrE.size(), int64_t{n} * self.patchWidthE);
  });
}

float vbf_CoverFeature::activity(const uint32_t* columns) const {
  const int32_t width = patchWidthE;
  const auto* patterns = reinterpret_cast<const uint32_t*>(ptnArrE.data());
  uint32_t total = 0;
  for (int32_t j = 0; 2 * j + 1 < tfcArrE.size(); ++j) {
    int32_t distance = 0;
    for (int32_t k = 0; k < width; ++k) distance += vbf_popcount(*patterns++ ^ columns[k]);
    const auto weight = static_cast<uint32_t>(int32_t{tfcArrE[2 * j + 1]});
    total += distance > tfcArrE[2 * j] ? 0u - weight : weight;
  }
  return static_cast<float>(static_cast<int32_t>(total)) * activityFactorE;
}

void vbf_LooseFeature::checkData(const char* className, int32_t columns) const {
  vbf_checkPatch(className, patchWidthE, patchHeightE);
  const int32_t n = dataE.size() / 3;
  vbf_checkCount(className, "data", dataE.size(), int64_t{3} * n);
  for (int32_t i = 0; i < dataE.size(); i += 3) {
    const int32_t column = static_cast<uint16_t>(dataE[i]) & 0xFF;
    if (column + columns > patchWidthE) {
      throw ert_Error(
          "esm_InStream& %s::read( esm_InStream& inA ):\nclassifier %i reads column %i of a "
          "window %i wide",
          className, i / 3, column + columns - 1, patchWidthE);
    }
  }
}

template <class Bits>
float vbf_LooseFeature::score(const uint32_t* columns, Bits bits) const {
  uint32_t total = 0;
  const int16_t* data = dataE.data();
  for (int32_t i = 0; i + 2 < dataE.size(); i += 3) {
    const auto b = static_cast<uint16_t>(data[i]);
    const auto c = static_cast<uint16_t>(data[i + 1]);
    const auto weight = static_cast<uint32_t>(int32_t{data[i + 2]});
    const int32_t distance = vbf_popcount((bits(columns + (b & 0xFF), b >> 8) ^ c) & 0xFF);
    total += distance > (c >> 8) ? 0u - weight : weight;
  }
  return static_cast<float>(static_cast<int32_t>(total)) * activityFactorE;
}

namespace {

template <class Self>
void describeLoose(ebs_Schema<Self>& s, const char* className, int32_t columns) {
  s.version(100);
  s.field("patch width =     ", &Self::patchWidthE);
  s.field("patch height =    ", &Self::patchHeightE);
  s.field("data =            ", &Self::dataE);
  s.field("activity factor = ", &Self::activityFactorE);
  s.afterRead([className, columns](Self& self) { self.checkData(className, columns); });
}

}  // namespace

EBS_DEFINE_CLASS(vbf_Loose1x8Feature);

void vbf_Loose1x8Feature::describe(ebs_Schema<Self>& s) {
  describeLoose(s, "vbf_Loose1x8Feature", 1);
}

float vbf_Loose1x8Feature::activity(const uint32_t* columns) const {
  return score(columns, [](const uint32_t* column, uint32_t shift) {
    return vbf_shiftDown(column[0], shift);
  });
}

EBS_DEFINE_CLASS(vbf_Loose2x4Feature);

void vbf_Loose2x4Feature::describe(ebs_Schema<Self>& s) {
  describeLoose(s, "vbf_Loose2x4Feature", 2);
}

float vbf_Loose2x4Feature::activity(const uint32_t* columns) const {
  return score(columns, [](const uint32_t* column, uint32_t shift) {
    return (vbf_shiftDown(column[0], shift) & 0xF) | (vbf_shiftDown(column[1], shift) << 4);
  });
}

}  // namespace pictor
