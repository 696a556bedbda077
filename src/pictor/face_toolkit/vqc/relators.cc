#include "pictor/face_toolkit/vqc/relators.h"

#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ert/error.h"
#include "pictor/face_toolkit/ets/fast_fermi.h"
#include "pictor/face_toolkit/vqc/template_codes.h"

namespace pictor {
namespace {

constexpr char kRelatorInit[] = "void dqc_Relator::init() const";
constexpr char kRelatorSim[] =
    "virtual float vqc_Relator::sim( const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, "
    "int32 arr2SizeA ) const";
constexpr char kAdvancedInit[] = "void vqc_AdvancedRelator::init()";
constexpr char kAdvancedSim[] =
    "virtual float vqc_AdvancedRelator::sim( const uint32* arr1A, int32 arr1SizeA, const uint32* "
    "arr2A, int32 arr2SizeA ) const";

constexpr int32_t kAnyBits = 0;
constexpr int32_t kNibbleBits = 4;
constexpr int32_t kLeastRepairBytes = 44;
constexpr int32_t kMostRepairBytes = 400003;

void requireInitialised(bool initialised, const char* signature) {
  if (!initialised) throw ert_Error("%s:\nrelator was not initialized", signature);
}

// The kernel reads the relator's number of data words of each cue.
void requireDataWords(int32_t held1, int32_t held2, int32_t compared, const char* signature) {
  if (held1 < compared || held2 < compared) {
    throw ert_Error("%s:\ncues hold %i and %i data words, %i compared", signature, held1, held2,
                    compared);
  }
}

// The streamed settings that both relators lead with, in their order. The members are those of
// vqc_RelatorSettings, which is no toolkit object, so they are located through the relator.
template <class Relator>
void describeLeadingSettings(ebs_Schema<Relator>& s, const char* const labels[5],
                             int32_t deltaSince) {
  s.field(
      labels[0], [](Relator & self) -> auto& { return self.dataE; });
  s.field(
      labels[1], [](Relator & self) -> auto& { return self.trmThrArrE; });
  s.field(
      labels[2], [](Relator & self) -> auto& { return self.unbiasExpE; });
  s.field(
      labels[3], [](Relator & self) -> auto& { return self.groupFractionE; });
  auto& delta = s.field(
      labels[4], [](Relator & self) -> auto& { return self.applyInternalDeltaE; });
  if (deltaSince > 0) delta.since(deltaSince);
}

// The rest of the settings.
template <class Relator>
void describeMap(ebs_Schema<Relator>& s, const char* const labels[3]) {
  s.field(
      labels[0], [](Relator & self) -> auto& { return self.simFactorE; });
  s.field(
      labels[1], [](Relator & self) -> auto& { return self.simDeltaE; });
  s.field(
      labels[2], [](Relator & self) -> auto& { return self.logisticMapE; });
}

// A relator prepares its weights whenever it is read or assigned, so that a copy compares even
// when the relator it was copied from was never prepared; unusable data makes the assignment throw,
// as reading does.
template <class Relator>
void describePreparation(ebs_Schema<Relator>& s) {
  s.afterChange([](Relator& self) { self.prepareAgain(); });
}

}  // namespace

// ---- vqc_Relator

EBS_DEFINE_CLASS(vqc_Relator);

void vqc_Relator::describe(ebs_Schema<Self>& s) {
  static const char* const kLabels[5] = {
      "data =           ", "trm thr arr =    ", "unbias exp =     ", "group fraction = ",
      "apply internal delta = "};
  s.version(102);
  describeLeadingSettings(s, kLabels, 102);
  static const char* const kMapLabels[3] = {
      "sim factor =     ", "sim delta =      ", "logistic map =   "};
  describeMap(s, kMapLabels);
  s.field("image stamp factor = ", &Self::imageStampFactorE);
  s.field("image stamp thr = ", &Self::imageStampThrE).since(101);
  s.field(
      "cue format id =  ", [](Self & self) -> auto& { return self.cueFormatIdE; });
  describePreparation(s);
}

void vqc_Relator::prepareAgain() {
  initialisedE = false;
  init();
}

void vqc_Relator::init() {
  if (initialisedE) return;
  // The flag is set only once the weights are ready, so that a failure leaves no half-prepared
  // relator that would compare.
  kernelE = vqc_RelatorKernel::prepare(*this, kAnyBits, kRelatorInit);
  initialisedE = true;
}

bool vqc_Relator::cue1ClassOk(const ebs_ClassId& classId) const {
  return classId.isDerivedFrom(vqc_Cue::staticClassId());
}

bool vqc_Relator::cue2ClassOk(const ebs_ClassId& classId) const {
  return classId.isDerivedFrom(vqc_Cue::staticClassId());
}

vqc_TemplateRelation vqc_Relator::relation() const {
  return {
      *this,
      kernelE,
      {vqc_Cue::staticClassId().id(), vqc_kCueValuesWord, vqc_kCueInvNormWord, vqc_kCueBitsWord},
      kRelatorSim,
      &imageStampFactorE,
      vqc_kCueStampWord};
}

float vqc_Relator::rawSim(const vqc_Cue& cue1, const vqc_Cue& cue2) const {
  static const char* const kSignature =
      "float vqc_Relator::rawSim( const vqc_Cue& cue1A, const vqc_Cue& cue2A ) const";
  requireInitialised(initialisedE, kSignature);
  requireDataWords(cue1.dataWordCount(), cue2.dataWordCount(), kernelE.words(), kSignature);
  return kernelE.rawSim(cue1.dataWords(), cue2.dataWords(), trmThrArrE);
}

float vqc_Relator::sim(const evc_Cue& cue1, const evc_Cue& cue2) const {
  static const char* const kSignature =
      "float vqc_Relator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) const";
  requireInitialised(initialisedE, kSignature);
  const auto* quantised1 = ebs_cast<vqc_Cue>(&cue1);
  if (!quantised1) throw ert_Error("%s:\ncue1A (%s) is not vqc_Cue", kSignature, cue1.className());
  const auto* quantised2 = ebs_cast<vqc_Cue>(&cue2);
  if (!quantised2) throw ert_Error("%s:\ncue2A (%s) is not vqc_Cue", kSignature, cue2.className());
  requireDataWords(quantised1->dataWordCount(), quantised2->dataWordCount(), kernelE.words(),
                   kSignature);
  const float raw = kernelE.rawSim(quantised1->dataWords(), quantised2->dataWords(), trmThrArrE);
  const float norms = quantised1->invNormE * quantised2->invNormE;
  auto s = static_cast<float>(simDeltaE + (raw * double{norms}) * simFactorE);
  if (!logisticMapE) return s;
  s = ets_fastFermi(s);
  if (quantised1->imageStampE == quantised2->imageStampE && s < imageStampThrE) {
    s *= imageStampFactorE;
  }
  return s;
}

float vqc_Relator::sim(const uint32_t* words1, int32_t size1, const uint32_t* words2,
                       int32_t size2) const {
  requireInitialised(initialisedE, kRelatorSim);
  return relation().sim(words1, size1, words2, size2);
}

uint32_t vqc_Relator::imageStamp(const evc_Cue& cue) const {
  const auto* quantised = ebs_cast<vqc_Cue>(&cue);
  if (!quantised) {
    throw ert_Error("%s:\ninput cue is not vqc_Cue",
                    "uint32 vqc_Relator::imageStamp( const evc_Cue& cueA ) const");
  }
  return quantised->imageStampE;
}

uint32_t vqc_Relator::imageStamp(const uint32_t* words, int32_t size) const {
  // A template too short to hold its stamp word is no plain template either, and is not read.
  if (!words || size <= vqc_kCueStampWord ||
      words[vqc_kCueClassWord] != vqc_Cue::staticClassId().id()) {
    throw ert_Error("%s:\ninput cue is not vqc_Cue",
                    "uint32 imageStamp( const uint32* arr1A, int32 arr1SizeA ) const");
  }
  return words[vqc_kCueStampWord];
}

bool vqc_Relator::isConsistent(const void* cueTemplate, ebs_String* report) const {
  return relation().isConsistent(cueTemplate, report);
}

// ---- vqc_AdvancedRelator

EBS_DEFINE_CLASS(vqc_AdvancedRelator);

void vqc_AdvancedRelator::describe(ebs_Schema<Self>& s) {
  static const char* const kLabels[5] = {
      "data =                 ", "trm thr arr =          ", "unbias exp =           ",
      "group fraction =       ", "apply internal delta = "};
  s.version(100);
  s.braced();
  describeLeadingSettings(s, kLabels, 0);
  static const char* const kMapLabels[3] = {
      "sim factor =           ", "sim delta =            ", "logistic map =         "};
  describeMap(s, kMapLabels);
  s.field(
      "cue format id =        ", [](Self & self) -> auto& { return self.cueFormatIdE; });
  s.assignFrom<vqc_Relator>(&Self::convertFrom);
  describePreparation(s);
}

void vqc_AdvancedRelator::convertFrom(const vqc_Relator& relator) {
  static_cast<vqc_RelatorSettings&>(*this) = relator;
  cueFormatIdE = relator.cueFormatId();
  prepareAgain();
}

void vqc_AdvancedRelator::prepareAgain() {
  initialisedE = false;
  init();
}

void vqc_AdvancedRelator::init() {
  if (initialisedE) return;
  // As vqc_Relator::init: the flag is set only once the weights are ready, so that a failure
  // leaves no half-prepared relator that would compare.
  kernelE = vqc_RelatorKernel::prepare(*this, kNibbleBits, kAdvancedInit);
  initialisedE = true;
}

vqc_TemplateRelation vqc_AdvancedRelator::relation() const {
  return {*this,
          kernelE,
          {vqc_AdvancedCue::staticClassId().id(), vqc_kAdvValuesWord, vqc_kAdvInvNormWord, -1},
          kAdvancedSim,
          nullptr,
          0};
}

float vqc_AdvancedRelator::rawSim(const vqc_AdvancedCue& cue1, const vqc_AdvancedCue& cue2) const {
  static const char* const kSignature =
      "float vqc_AdvancedRelator::rawSim( const vqc_AdvancedCue& cue1A, const vqc_AdvancedCue& "
      "cue2A ) const";
  requireInitialised(initialisedE, kSignature);
  requireDataWords(cue1.wordCount() - vqc_kAdvHeaderWords, cue2.wordCount() - vqc_kAdvHeaderWords,
                   kernelE.words(), kSignature);
  return kernelE.rawSim(cue1.words() + vqc_kAdvHeaderWords, cue2.words() + vqc_kAdvHeaderWords,
                        trmThrArrE);
}

float vqc_AdvancedRelator::sim(const evc_Cue& cue1, const evc_Cue& cue2) const {
  static const char* const kSignature =
      "float vqc_AdvancedRelator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) const";
  const auto* advanced1 = ebs_cast<vqc_AdvancedCue>(&cue1);
  if (!advanced1) {
    throw ert_Error("%s:\ncue1A (%s) is not vqc_AdvancedCue", kSignature, cue1.className());
  }
  const auto* advanced2 = ebs_cast<vqc_AdvancedCue>(&cue2);
  if (!advanced2) {
    throw ert_Error("%s:\ncue2A (%s) is not vqc_AdvancedCue", kSignature, cue2.className());
  }
  return sim(advanced1->words(), advanced1->wordCount(), advanced2->words(),
             advanced2->wordCount());
}

float vqc_AdvancedRelator::sim(const uint32_t* words1, int32_t size1, const uint32_t* words2,
                               int32_t size2) const {
  requireInitialised(initialisedE, kAdvancedSim);
  return relation().sim(words1, size1, words2, size2);
}

int32_t vqc_AdvancedRelator::repair(void* cueTemplate, int32_t sizeInBytes) const {
  if (!cueTemplate) {
    throw ert_Error("%s:\ntemplatePtrA == NULL",
                    "int32 vqc_AdvancedRelator::repair( void* templatePtrA, int32 sizeInBytesA ) "
                    "const");
  }
  if (sizeInBytes % 4 != 0) return kSizeNotWords;
  if (sizeInBytes < kLeastRepairBytes) return kTooSmall;
  if (sizeInBytes > kMostRepairBytes) return kTooLarge;
  auto* words = static_cast<uint32_t*>(cueTemplate);
  if (words[vqc_kAdvClassWord] != vqc_AdvancedCue::staticClassId().id()) return kOtherClass;
  return vqc_hammingCorrect(words, sizeInBytes / 4, vqc_kAdvHammingWord,
                            vqc_kAdvNegatedHammingWord);
}

bool vqc_AdvancedRelator::isConsistent(const void* cueTemplate, ebs_String* report) const {
  return relation().isConsistent(cueTemplate, report);
}

}  // namespace pictor
