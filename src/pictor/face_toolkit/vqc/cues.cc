#include "pictor/face_toolkit/vqc/cues.h"

#include <cstring>
#include <utility>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ert/error.h"
#include "pictor/face_toolkit/evc/templates.h"
#include "pictor/face_toolkit/vqc/template_codes.h"

namespace pictor {
namespace {

constexpr char kCueImport[] = "int32 vqc_Cue::importArr( const uint32* arrA, int32 arrSizeA )";
constexpr uint32_t kPlainExportFormat = 0;
constexpr int32_t kAdvancedBits = 4;
constexpr int32_t kAdvancedValuesPerWord = 8;
// The Hamming code covers fewer than 2^25 words.
constexpr int32_t kMostDataWords = (1 << 25) - 1 - vqc_kAdvHeaderWords;

uint32_t floatBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

float floatOf(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void requireRoom(const char* signature, int32_t needed, int32_t given) {
  if (given < needed) {
    throw ert_Error(
        "%s:\ninsufficient external cue-memory allocated\n%i bytes required\n%i bytes "
        "allocated\n",
        signature, 4 * needed, 4 * given);
  }
}

// The words that the template claims, once they are known to lie within the `size` given.
int32_t announcedWords(const uint32_t* words, int32_t size) {
  const uint32_t announced = size > 0 ? words[vqc_kCueSizeWord] / 4 : 0;
  if (size < 1 || announced > static_cast<uint32_t>(size)) {
    throw ert_Error("%s:\nCorrupt data", kCueImport);
  }
  return static_cast<int32_t>(announced);
}

}  // namespace

// ---- vqc_Cue

EBS_DEFINE_CLASS(vqc_Cue);

void vqc_Cue::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("size =      ", &Self::sizeE);
  s.field("bits =      ", &Self::bitsE);
  s.field("pack size = ", &Self::packSizeE);
  s.field("data =      ", &Self::dataE);
  s.field("format id = ", &Self::formatIdE);
  s.field("inv norm =  ", &Self::invNormE);
  s.field("image stamp = ", &Self::imageStampE);
}

void vqc_Cue::setSize(int32_t size) {
  // Without a pack size the word count would divide by zero, and a negative count has no words.
  if (packSizeE < 1 || size < 0) {
    throw ert_Error("%s:\n%i values cannot be packed %i a word",
                    "void vqc_Cue::setSize( int32 sizeA )", size, packSizeE);
  }
  dataE.size(0);
  dataE.size((size + packSizeE - 1) / packSizeE);
  dataE.fill(0);
  sizeE = size;
}

int32_t vqc_Cue::exportSize() const { return vqc_kCueHeaderWords + dataE.size(); }

int32_t vqc_Cue::exportArr(uint32_t* words, int32_t size) const {
  const int32_t n = exportSize();
  requireRoom("int32 vqc_Cue::exportArr( uint32* arrA, int32 arrSizeA ) const", n, size);
  std::memset(words, 0, sizeof(uint32_t) * n);
  words[vqc_kCueSizeWord] = 4 * n;
  words[vqc_kCueClassWord] = staticClassId().id();
  words[vqc_kCueExportWord] = kPlainExportFormat;
  words[vqc_kCueFormatWord] = formatIdE;
  words[vqc_kCueValuesWord] = sizeE;
  words[vqc_kCueBitsWord] = bitsE;
  words[vqc_kCuePackWord] = packSizeE;
  words[vqc_kCueInvNormWord] = floatBits(invNormE);
  words[vqc_kCueStampWord] = imageStampE;
  words[vqc_kCueDataSizeWord] = dataE.size();
  if (!dataE.empty()) {
    std::memcpy(words + vqc_kCueHeaderWords, dataE.data(), sizeof(uint32_t) * dataE.size());
  }
  evc_sealChecksum(words, n, vqc_kCueChecksumWord);
  return n;
}

int32_t vqc_Cue::importArr(const uint32_t* words, int32_t size) {
  const int32_t n = announcedWords(words, size);
  if (evc_wordSum(words, n) != evc_kIntactSum) throw ert_Error("%s:\nChecksum error", kCueImport);
  // A checksum alone may hold for a template shorter than its header.
  if (n < vqc_kCueHeaderWords) throw ert_Error("%s:\nCorrupt data", kCueImport);
  if (words[vqc_kCueClassWord] != staticClassId().id()) {
    throw ert_Error("%s:\nFormat Error (Different object associated)", kCueImport);
  }
  if (words[vqc_kCueExportWord] != kPlainExportFormat) {
    throw ert_Error("%s:\nFormat Error (Unsupported export format number)", kCueImport);
  }
  const uint32_t dataWords = words[vqc_kCueDataSizeWord];
  if (dataWords > static_cast<uint32_t>(n - vqc_kCueHeaderWords)) {
    throw ert_Error("%s:\n%u data words announced, %i present", kCueImport, dataWords,
                    n - vqc_kCueHeaderWords);
  }
  formatIdE = static_cast<int32_t>(words[vqc_kCueFormatWord]);
  sizeE = static_cast<int32_t>(words[vqc_kCueValuesWord]);
  bitsE = static_cast<int32_t>(words[vqc_kCueBitsWord]);
  packSizeE = static_cast<int32_t>(words[vqc_kCuePackWord]);
  invNormE = floatOf(words[vqc_kCueInvNormWord]);
  imageStampE = words[vqc_kCueStampWord];
  dataE.size(static_cast<int32_t>(dataWords));
  if (dataWords > 0) {
    std::memcpy(dataE.data(), words + vqc_kCueHeaderWords, sizeof(uint32_t) * dataWords);
  }
  return n;
}

// ---- vqc_AdvancedCue

EBS_DEFINE_CLASS(vqc_AdvancedCue);

void vqc_AdvancedCue::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field("data = ", &Self::templateE);
  s.assignFrom<vqc_Cue>(&Self::convertFrom);
}

// An empty (or cut) template has no header words to read; it answers as a cue without a template
// does.
int32_t vqc_AdvancedCue::formatId() const {
  if (wordCount() < vqc_kAdvHeaderWords) return -1;
  return static_cast<int32_t>(words()[vqc_kAdvFormatWord]);
}

float vqc_AdvancedCue::score() const {
  // As formatId(): no header, no score word to read.
  if (wordCount() < vqc_kAdvHeaderWords) return -1.0f;
  return vqc_scoreOf(static_cast<int32_t>(words()[vqc_kAdvScoreWord]));
}

void vqc_AdvancedCue::score(float value) {
  // A damaged template is refused rather than sealed over, which would make the damage permanent.
  checkConsistency();
  words()[vqc_kAdvScoreWord] = static_cast<uint32_t>(vqc_scoreWord(value));
  // Sealed again: the new score word alone would break the checksum and the Hamming code, and the
  // next check, export or import would refuse the template as corrupt.
  seal();
}

int32_t vqc_AdvancedCue::exportArr(uint32_t* words, int32_t size) const {
  requireRoom("int32 vqc_AdvancedCue::exportArr( uint32* arrA, int32 arrSizeA ) const", wordCount(),
              size);
  if (wordCount() > 0) std::memcpy(words, this->words(), sizeof(uint32_t) * wordCount());
  return wordCount();
}

int32_t vqc_AdvancedCue::importArr(const uint32_t* words, int32_t size) {
  const int32_t n = announcedWords(words, size);
  templateE.size(n);
  if (n > 0) std::memcpy(templateE.data(), words, sizeof(uint32_t) * n);
  checkConsistency();
  return n;
}

void vqc_AdvancedCue::alloc(int32_t values) {
  static const char* const kSignature = "void vqc_AdvancedCue::alloc( int32 cueSizeA )";
  // A negative count has no template either; it is refused with the same message.
  if (values < 0 || values % kAdvancedValuesPerWord != 0) {
    throw ert_Error("%s:\ncueSizeA (%i) must be mutiple of 8", kSignature, values);
  }
  // Beyond this the template could not carry its Hamming code (fewer than 2^25 words).
  if (values / kAdvancedValuesPerWord > kMostDataWords) {
    throw ert_Error("%s:\ncueSizeA (%i) is too large for the template's code", kSignature, values);
  }
  const int32_t n = vqc_kAdvHeaderWords + values / kAdvancedValuesPerWord;
  templateE.size(n);
  templateE.fill(0);
  words()[vqc_kAdvSizeWord] = 4 * n;
  words()[vqc_kAdvClassWord] = staticClassId().id();
  words()[vqc_kAdvValuesWord] = values;
  // The score is written as score() writes it, and score() seals the template again, so a new
  // template leaves sealed rather than with a checksum its own check refuses.
  words()[vqc_kAdvScoreWord] = static_cast<uint32_t>(vqc_scoreWord(-1.0f));
  seal();
}

void vqc_AdvancedCue::checkConsistency() const {
  static const char* const kSignature = "void vqc_AdvancedCue::checkConsistency() const";
  const int32_t n = wordCount();
  if (n < vqc_kAdvHeaderWords) throw ert_Error("%s:\ncue is empty", kSignature);
  const vqc_HammingResult code =
      vqc_hammingTest(words(), n, vqc_kAdvHammingWord, vqc_kAdvNegatedHammingWord);
  if (code == vqc_kHammingOneError) throw ert_Error("%s:\nCorrectable parity error.", kSignature);
  if (code == vqc_kHammingUncorrectable) throw ert_Error("%s:\nDouble parity error.", kSignature);
  if (code != vqc_kHammingIntact) {
    throw ert_Error("%s:\nHamming test error code '%i'", kSignature, static_cast<int32_t>(code));
  }
  if (evc_wordSum(words(), n) != evc_kIntactSum)
    throw ert_Error("%s:\nChecksum error.", kSignature);
  if (static_cast<uint32_t>(4 * n) != words()[vqc_kAdvSizeWord]) {
    throw ert_Error("%s:\nIncorrect total size. (%i vs. %i)", kSignature, 4 * n,
                    static_cast<int32_t>(words()[vqc_kAdvSizeWord]));
  }
  if (static_cast<uint32_t>(8 * n) != words()[vqc_kAdvValuesWord] + 88u) {
    throw ert_Error("%s:\nInconsistent size values.", kSignature);
  }
}

void vqc_AdvancedCue::seal() {
  vqc_checksumSetup(words(), wordCount(), vqc_kAdvChecksumWord);
  vqc_hammingSetup(words(), wordCount(), vqc_kAdvHammingWord, vqc_kAdvNegatedHammingWord);
  checkConsistency();
}

void vqc_AdvancedCue::convertFrom(const vqc_Cue& cue) {
  static const char* const kSignature =
      "ebs_Object& vqc_AdvancedCue::operator=( const ebs_Object& objectA )";
  if (cue.bitsE != kAdvancedBits) {
    throw ert_Error("%s:\ncueL.bits() == %i, 4 expected", kSignature, cue.bitsE);
  }
  const int32_t dataWords = cue.sizeE / kAdvancedValuesPerWord;
  // A cue whose data is shorter than its size claims (as read from a stream) would be read past
  // its end.
  if (dataWords > cue.dataWordCount()) {
    throw ert_Error("%s:\n%i values but %i data words", kSignature, cue.sizeE, cue.dataWordCount());
  }
  vqc_AdvancedCue made;
  made.alloc(cue.sizeE);
  made.words()[vqc_kAdvFormatWord] = static_cast<uint32_t>(cue.formatId());
  made.words()[vqc_kAdvInvNormWord] = floatBits(cue.invNormE);
  if (dataWords > 0) {
    std::memcpy(made.words() + vqc_kAdvHeaderWords, cue.dataWords(), sizeof(uint32_t) * dataWords);
  }
  made.seal();
  templateE = std::move(made.templateE);
}

}  // namespace pictor
