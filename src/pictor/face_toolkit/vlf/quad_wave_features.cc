#include "pictor/face_toolkit/vlf/quad_wave_features.h"

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/vlf/rect_feature.h"

namespace pictor {
namespace {

constexpr const char* kQuadRead = "esm_InStream& vlf_CompactQuadFeature::read( esm_InStream& inA )";
constexpr const char* kWaveRead = "esm_InStream& vlf_CompactWaveFeature::read( esm_InStream& inA )";

void checkCell(int32_t row, int32_t col, const char* signature) {
  if (row < 0 || row >= vcf_QuadData::kCells || col < 0 || col >= vcf_QuadData::kCells) {
    throw ert_Error("%s:\nrow or column out of range", signature);
  }
}

}  // namespace

bool vlf_CompactQuadData::getSig(const uint16_t* sig, int32_t row, int32_t col) {
  checkCell(row, col,
            "bool vlf_CompactQuadData::getSig( uint16* sigPtrA, int32 rowA, int32 colA ) const");
  return vcf_QuadData::getSig(sig, row, col);
}

void vlf_CompactQuadData::setSig(uint16_t* sig, int32_t row, int32_t col, bool positive) {
  checkCell(
      row, col,
      "void vlf_CompactQuadData::setSig( uint16* sigPtrA, int32 rowA, int32 colA, bool valA ) "
      "const");
  vcf_QuadData::setSig(sig, row, col, positive);
}

void vlf_CompactQuadData::checkIntegrity(int32_t patchWidth, int32_t patchHeight, int32_t) const {
  if (x + kCells * w > patchWidth || y + kCells * h > patchHeight) {
    throw ert_Error(
        "%s:\nIntegrity test failed",
        "void vlf_CompactQuadData::checkIntegrity( int32 patchWidthA, int32 patchHeightA ) const");
  }
}

void vlf_CompactQuadData::write(esm_OutStream& out) const { vcf_QuadData::write(out, false); }

void vlf_CompactQuadData::read(esm_InStream& in) { vcf_QuadData::read(in, false); }

void vlf_CompactWaveData::checkIntegrity(int32_t patchWidth, int32_t patchHeight, int32_t n) const {
  constexpr const char* kSignature =
      "void vlf_CompactWaveData::checkIntegrity( int32 patchWidthA, int32 patchHeightA ) const";
  if (x + n * w > patchWidth || y + n * h > patchHeight) {
    throw ert_Error("%s:\nIntegrity test failed", kSignature);
  }
  if (gaussStep > 0 && gaussStart + (n - 1) * gaussStep > vcf_WaveTables::kGaussLast) {
    throw ert_Error("%s:\nGaussian weights leave the table", kSignature);
  }
}

void vlf_CompactWaveData::write(esm_OutStream& out) const { vcf_WaveData::write(out, false); }

void vlf_CompactWaveData::read(esm_InStream& in) { vcf_WaveData::read(in, false); }

EBS_DEFINE_CLASS(vlf_CompactQuadFeature);

void vlf_CompactQuadFeature::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("patch width =    ", &Self::patchWidthE);
  s.field("patch height =   ", &Self::patchHeightE);
  s.field("min variance =   ", &Self::minVarianceE);
  s.field("stage size arr = ", &Self::stageSizeArrE);
  s.field("rej thr arr =    ", &Self::rejThrArrE);
  s.field("fpr arr =        ", &Self::fprArrE);
  s.field("specs =          ", &Self::specsE);
  s.field("active stages = ", &Self::activeStagesE);
  s.custom(&Self::writeAtoms, [](Self& self, esm_InStream& in) { self.readAtoms(in, kQuadRead); });
  s.copied(&Self::atomsE);
  s.afterRead([](Self& self) { self.checkIntegrity(); });
}

void vlf_CompactQuadFeature::checkIntegrity() const {
  checkAtoms(0);
  vlf_checkCascade(*this, "void vlf_CompactQuadFeature::checkIntegrity() const", nullptr);
}

float vlf_CompactQuadFeature::stageSum(const vlf_Patch& patch, int32_t begin, int32_t end) const {
  float sum = 0;
  for (int32_t i = begin; i < end; ++i) {
    const vlf_CompactQuadData& atom = atomsE[i];
    sum += atom.activation(atom.response(patch, minVarianceE));
  }
  return sum;
}

float vlf_CompactQuadFeature::activity(const vlf_Patch& patch) const {
  return sumActiveStages([&](int32_t begin, int32_t end) { return stageSum(patch, begin, end); });
}

int32_t vlf_CompactQuadFeature::process(const vlf_Patch& patch, vlf_Opinion& opinion) const {
  return runStages(opinion, nullptr,
                   [&](int32_t begin, int32_t end) { return stageSum(patch, begin, end); });
}

void vlf_CompactQuadFeature::roll(float angle) {
  rollAtoms(angle, 0, "void vlf_CompactQuadFeature::roll( float angleA )");
}

void vlf_CompactQuadFeature::mirror(float angle) {
  mirrorAtoms(angle, 0, "void vlf_CompactQuadFeature::mirror( float angleA )");
}

EBS_DEFINE_CLASS(vlf_CompactWaveFeature);

void vlf_CompactWaveFeature::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("patch width =    ", &Self::patchWidthE);
  s.field("patch height =   ", &Self::patchHeightE);
  s.field("min variance =   ", &Self::minVarianceE);
  s.field("cols =           ", &Self::colsE);
  s.field("stage size arr = ", &Self::stageSizeArrE);
  s.field("acc thr arr =    ", &Self::accThrArrE);
  s.field("rej thr arr =    ", &Self::rejThrArrE);
  s.field("fpr arr = ", &Self::fprArrE);
  s.field("specs =   ", &Self::specsE);
  s.field("active stages = ", &Self::activeStagesE);
  s.custom(&Self::writeAtoms, [](Self& self, esm_InStream& in) { self.readAtoms(in, kWaveRead); });
  s.copied(&Self::atomsE);
  s.afterRead([](Self& self) {
    vcf_completeWaveTables(self.accThrArrE, self.rejThrArrE.size());
    self.checkIntegrity();
  });
}

void vlf_CompactWaveFeature::checkIntegrity() const {
  constexpr const char* kSignature = "void vlf_CompactWaveFeature::checkIntegrity() const";
  vcf_checkWaveCols(colsE, !atomsE.empty(), kSignature);
  checkAtoms(colsE);
  vlf_checkCascade(*this, kSignature, &accThrArrE);
}

float vlf_CompactWaveFeature::stageSum(const vlf_Patch& patch, int32_t begin, int32_t end) const {
  float sum = 0;
  for (int32_t i = begin; i < end; ++i) {
    const vlf_CompactWaveData& atom = atomsE[i];
    sum += atom.activation(atom.response(patch, colsE, minVarianceE));
  }
  return sum;
}

float vlf_CompactWaveFeature::activity(const vlf_Patch& patch) const {
  return sumActiveStages([&](int32_t begin, int32_t end) { return stageSum(patch, begin, end); });
}

int32_t vlf_CompactWaveFeature::process(const vlf_Patch& patch, vlf_Opinion& opinion) const {
  return runStages(opinion, &accThrArrE,
                   [&](int32_t begin, int32_t end) { return stageSum(patch, begin, end); });
}

void vlf_CompactWaveFeature::roll(float angle) {
  rollAtoms(angle, colsE, "void vlf_CompactWaveFeature::roll( float angleA )");
}

void vlf_CompactWaveFeature::mirror(float angle) {
  mirrorAtoms(angle, colsE, "void vlf_CompactWaveFeature::mirror( float angleA )");
}

}  // namespace pictor
