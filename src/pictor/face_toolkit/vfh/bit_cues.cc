#include "pictor/face_toolkit/vfh/bit_cues.h"

#include <algorithm>

#include "base/numeric.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ets/fast_fermi.h"
#include "pictor/face_toolkit/evc/templates.h"
#include "pictor/face_toolkit/vfh/bits.h"
#include "pictor/face_toolkit/vfr/siv_cue.h"

namespace pictor {

// ---- vfh_BitCue

EBS_DEFINE_CLASS(vfh_BitCue);

void vfh_BitCue::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("size =    ", &Self::sizeE);
  s.field("bit arr = ", &Self::bitArrE);
  s.assignFrom<ebs_FloatArr>([](Self& self, const ebs_FloatArr& vec) {
    self.sizeE = vec.size();
    self.bitArrE.size(static_cast<int32_t>(vfh_wordsFor(vec.size())));
    self.bitArrE.fill(0);
    auto* words = reinterpret_cast<uint32_t*>(self.bitArrE.data());
    for (int32_t i = 0; i < vec.size(); ++i) {
      if (vec[i] > 0) words[i / 32] |= uint32_t{1} << (i % 32);
    }
  });
}

void vfh_BitCue::clear() {
  sizeE = 0;
  bitArrE.release();
}

float vfh_BitCue::sim(const evc_Cue& other) const {
  const auto* partner = ebs_cast<vfh_BitCue>(&other);
  if (!partner) {
    throw ert_Error("%s:\ncueA (%s) must be vfh_BitCue",
                    "float vfh_BitCue::sim( const evc_Cue& cueA ) const", other.className());
  }
  // A cue read from a stream may claim more bits than its words hold: compare only what is there.
  const int64_t stored = int64_t{32} * std::min(wordCount(), partner->wordCount());
  const auto bits = static_cast<int32_t>(std::min<int64_t>({sizeE, partner->sizeE, stored}));
  return vfh_hammingSim(words(), partner->words(), bits);
}

// ---- vfh_BitVecArrCue

namespace {

constexpr char kBitVecArrAssign[] =
    "ebs_Object& vfh_BitVecArrCue::operator=( const ebs_Object& objectA )";

// The words of the exported form in front of the weights.
enum ExportWord : int32_t {
  kFormatWord = 2,
  kSizeWord,
  kSubSizeWord,
  kBlockSizeWord,
  kCenterWord,
  kFactorWord,
  kWeightsWord
};

// The fermi parameters are stored with 65636 units to 1, not 65536; stored templates rely on it.
constexpr float kFermiUnits = 65636.0f;
constexpr double kFermiUnitsRead = 1.0 / 65536.0;
constexpr float kWeightUnits = 1073741824.0f;  // 2^30
constexpr float kWeightUnitsRead = 1.0f / kWeightUnits;

const vfh_BitCue& bitCueOf(const ebs_ObjectRef& element) {
  const auto* cue = element.as<vfh_BitCue>();
  if (!cue) {
    throw ert_Error("%s:\nobjectA (vfr_SivCue) contains unhandled cues (vfh_BitCue expected)",
                    kBitVecArrAssign);
  }
  return *cue;
}

// Packs the vfh_BitCues of the vfr_SivCue, checking all before anything is written.
void packSivCue(vfh_BitVecArrCue& self, const vfr_SivCue& siv) {
  const ebs_ObjectArr& cues = siv.vecArrE;
  if (cues.size() == 0) {
    throw ert_Error("%s:\nobjectA (vfr_SivCue) contains no cues", kBitVecArrAssign);
  }
  if (siv.wgtArrE.size() != cues.size()) {
    throw ert_Error("%s:\nobjectA (vfr_SivCue) inconsistent weight array", kBitVecArrAssign);
  }
  for (int32_t i = 0; i < cues.size(); ++i) bitCueOf(cues[i]);
  const vfh_BitCue& first = bitCueOf(cues[0]);
  for (int32_t i = 1; i < cues.size(); ++i) {
    const vfh_BitCue& cue = bitCueOf(cues[i]);
    if (cue.sizeE != first.sizeE) {
      throw ert_Error("%s:\nobjectA (vfr_SivCue) sub-cues have no uniform size", kBitVecArrAssign);
    }
    if (cue.wordCount() != first.wordCount()) {
      throw ert_Error("%s:\nobjectA (vfr_SivCue) sub-cues have no uniform block size",
                      kBitVecArrAssign);
    }
  }

  self.sizeE = cues.size();
  self.subSizeE = first.sizeE;
  self.blockSizeE = first.wordCount();
  self.fermiCenterE = siv.fermiCenterE;
  self.fermiFactorE = siv.fermiFactorE;
  self.wgtArrE = siv.wgtArrE;
  self.dataE.size(self.sizeE * self.blockSizeE);
  int32_t* out = self.dataE.data();
  for (int32_t i = 0; i < cues.size(); ++i) {
    const ebs_IntArr& words = bitCueOf(cues[i]).bitArrE;
    out = std::copy(words.begin(), words.end(), out);
  }
}

}  // namespace

EBS_DEFINE_CLASS(vfh_BitVecArrCue);

void vfh_BitVecArrCue::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("size =         ", &Self::sizeE);
  s.field("sub size =     ", &Self::subSizeE);
  s.field("block size =   ", &Self::blockSizeE);
  s.field("fermi center = ", &Self::fermiCenterE);
  s.field("fermi factor = ", &Self::fermiFactorE);
  s.field("wgt arr =      ", &Self::wgtArrE);
  s.field("data =         ", &Self::dataE);
  s.assigner([](Self& self, const ebs_Object& source) {
    if (const auto* same = ebs_cast<vfh_BitVecArrCue>(&source)) {
      self = *same;
    } else if (const auto* siv = ebs_cast<vfr_SivCue>(&source)) {
      packSivCue(self, *siv);
    } else {
      throw ert_Error("%s:\ncannot convert class '%s&' into '%s&'", kBitVecArrAssign,
                      source.className(), "vfh_BitVecArrCue");
    }
  });
}

float vfh_BitVecArrCue::sim(const evc_Cue& other) const {
  static const char* const kSignature = "float vfh_BitVecArrCue::sim( const evc_Cue& cueA ) const";
  const auto* partner = ebs_cast<vfh_BitVecArrCue>(&other);
  if (!partner) {
    throw ert_Error("%s:\n cueA (%s) must be vfh_BitVecArrCue", kSignature, other.className());
  }
  if (partner->subSizeE != subSizeE) {
    throw ert_Error("%s:\n sub size of both cues differ", kSignature);
  }
  const int64_t dataWords = int64_t{sizeE} * blockSizeE;
  if (dataE.size() < dataWords) throw ert_Error("%s:\n dataE is inconsistent", kSignature);
  if (partner->dataE.size() < dataWords) {
    throw ert_Error("%s:\n cueL.dataE is inconsistent", kSignature);
  }
  if (vfh_wordsFor(subSizeE) > blockSizeE) throw ert_Error("%s:\nsize32 > blockSize", kSignature);
  const int32_t count = std::min(sizeE, partner->sizeE);
  // A cue read from a stream may hold fewer weights than sub-vectors; the sum would read past them.
  if (wgtArrE.size() < count) {
    throw ert_Error("%s:\n%i sub-vectors to compare but %i weights", kSignature, count,
                    wgtArrE.size());
  }

  // Both are read with this cue's block layout, which the checks above bound.
  const auto* own = reinterpret_cast<const uint32_t*>(dataE.data());
  const auto* theirs = reinterpret_cast<const uint32_t*>(partner->dataE.data());
  float sum = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int64_t start = int64_t{i} * blockSizeE;
    sum += wgtArrE[i] * vfh_hammingSim(own + start, theirs + start, subSizeE);
  }
  return ets_fastFermi((sum - fermiCenterE) * fermiFactorE);
}

int32_t vfh_BitVecArrCue::exportSize() const {
  return base::SaturatingCast<int32_t>(static_cast<double>(sizeE) + dataE.size() + 9);
}

int32_t vfh_BitVecArrCue::exportArr(uint32_t* words, int32_t size) const {
  static const char* const kSignature =
      "int32 vfh_BitVecArrCue::exportArr( uint32* arrA, int32 arrSizeA ) const";
  const int32_t count = exportSize();
  if (size < count) throw ert_Error("%s:\narrSizeA < exportArrSize()", kSignature);
  // The weights are exported one a sub-vector: fewer would be read past their end.
  if (sizeE < 0 || wgtArrE.size() < sizeE) {
    throw ert_Error("%s:\n%i sub-vectors but %i weights", kSignature, sizeE, wgtArrE.size());
  }

  words[evc_kSizeWord] = static_cast<uint32_t>(count) * 4;
  words[evc_kClassWord] = kClassId;
  words[kFormatWord] = 0;
  words[kSizeWord] = static_cast<uint32_t>(sizeE);
  words[kSubSizeWord] = static_cast<uint32_t>(subSizeE);
  words[kBlockSizeWord] = static_cast<uint32_t>(blockSizeE);
  // Truncated toward zero; a value beyond the word's range (which a plain conversion leaves
  // undefined) gives the nearest word, and NaN gives 0.
  words[kCenterWord] =
      static_cast<uint32_t>(base::SaturatingCast<int32_t>(fermiCenterE * kFermiUnits));
  words[kFactorWord] = base::SaturatingCast<uint32_t>(fermiFactorE * kFermiUnits);
  for (int32_t i = 0; i < sizeE; ++i) {
    words[kWeightsWord + i] =
        static_cast<uint32_t>(base::SaturatingCast<int32_t>(wgtArrE[i] * kWeightUnits));
  }
  std::copy(dataE.begin(), dataE.end(), words + kWeightsWord + sizeE);
  evc_sealChecksum(words, count, count - 1);
  return count;
}

// ---- vfh_BitVecArrCueRelator

EBS_DEFINE_CLASS(vfh_BitVecArrCueRelator);

void vfh_BitVecArrCueRelator::describe(ebs_Schema<Self>& s) { s.version(100); }

float vfh_BitVecArrCueRelator::sim(const uint32_t* words1, int32_t size1, const uint32_t* words2,
                                   int32_t size2) const {
  static const char* const kSignature =
      "float vfh_BitVecArrCueRelator::sim( const uint32* arr1A, int32 size1A, const uint32* arr2A, "
      "int32 size2A ) const";
  if (size1 <= 1 || size2 <= 1) throw ert_Error("%s:\ninconsistent cue data", kSignature);
  if (words1[evc_kSizeWord] != words2[evc_kSizeWord]) {
    throw ert_Error("%s:\ncues have different size", kSignature);
  }
  if (words1[evc_kClassWord] != vfh_BitVecArrCue::kClassId) {
    throw ert_Error("%s:\ncues have incorrect class id", kSignature);
  }
  if (words1[evc_kClassWord] != words2[evc_kClassWord]) {
    throw ert_Error("%s:\ncues have different class ids", kSignature);
  }

  // From here on every word read must lie within what both buffers hold and their size word
  // declares.
  const int64_t available = std::min<int64_t>({size1, size2, words1[evc_kSizeWord] / 4});
  if (available <= kWeightsWord) {
    throw ert_Error("%s:\ncue data of %i words is shorter than its header", kSignature,
                    static_cast<int32_t>(available));
  }
  static constexpr struct {
    ExportWord word;
    const char* message;
  } kHeaderChecks[] = {
      {kFormatWord, "%s:\ncues have different format ids"},
      {kSizeWord, "%s:\ncues have different size values"},
      {kSubSizeWord, "%s:\ncues have different sub size values"},
      {kBlockSizeWord, "%s:\ncues have different block size values"},
      {kCenterWord, "%s:\ncues have different fermi center values"},
      {kFactorWord, "%s:\ncues have different fermi factor values"},
  };
  for (const auto& check : kHeaderChecks) {
    if (words1[check.word] != words2[check.word]) throw ert_Error(check.message, kSignature);
  }

  const auto count = static_cast<int32_t>(words1[kSizeWord]);
  const auto subSize = static_cast<int32_t>(words1[kSubSizeWord]);
  const auto blockSize = static_cast<int32_t>(words1[kBlockSizeWord]);
  if (vfh_wordsFor(subSize) > blockSize) throw ert_Error("%s:\nsize32 > blockSize", kSignature);
  // Weights, data and the checksum word.
  const int64_t needed = int64_t{kWeightsWord} + count + int64_t{count} * blockSize + 1;
  if (count < 0 || subSize < 0 || needed > available) {
    throw ert_Error("%s:\ncue data of %i words is too short for %i blocks of %i words", kSignature,
                    static_cast<int32_t>(available), count, blockSize);
  }

  const auto center = static_cast<float>(words1[kCenterWord] * kFermiUnitsRead);
  const auto factor = static_cast<float>(words1[kFactorWord] * kFermiUnitsRead);
  const uint32_t* data1 = words1 + kWeightsWord + count;
  const uint32_t* data2 = words2 + kWeightsWord + count;
  float sum = 0;
  for (int32_t i = 0; i < count; ++i) {
    const auto weight = static_cast<float>(static_cast<int32_t>(words1[kWeightsWord + i]));
    const int64_t start = int64_t{i} * blockSize;
    sum += weight * vfh_hammingSim(data1 + start, data2 + start, subSize);
  }
  return ets_fastFermi((sum * kWeightUnitsRead - center) * factor);
}

}  // namespace pictor
