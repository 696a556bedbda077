#include "pictor/face_toolkit/evc/compact_cue.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "base/numeric.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ets/compact/packed_codes.h"
#include "pictor/face_toolkit/ets/enum_names.h"
#include "pictor/face_toolkit/ets/fast_fermi.h"
#include "pictor/face_toolkit/evc/templates.h"

namespace pictor {
namespace {

constexpr const char* kSimMapNames[] = {"evc_SM_RAW_SIM", "evc_SM_STD_FERMI_SIM",
                                        "evc_SM_SOFT_FERMI_SIM"};
constexpr ets_EnumNames kSimMaps(
    evc_SM_RAW_SIM, kSimMapNames,
    "evc_SimMapType evc_simMapType( const char* nameA ): could not parse '%s'",
    "const char* evc_name( evc_SimMapType typeA ): unhandled type value '%u'");

// A correlation holds each product divided by 2 to this power.
constexpr int32_t kProductShift = 12;
constexpr float kProductUnit = 1 << kProductShift;

constexpr float kFermiUnit = 0x1p16f;
constexpr float kInvNormUnit = 0x1p32f;

// The start of a template. The packed codes follow, and then at least one zero bit.
struct TemplateHeader {
  uint32_t sizeInBytes;
  uint32_t classId;
  uint32_t exportFormat;
  int32_t formatId;
  int32_t fermiCenter;  // in kFermiUnit
  int32_t fermiFactor;  // in kFermiUnit
  uint32_t invNorm;     // in kInvNormUnit
  int32_t size;
  int32_t bits;
  uint32_t checksum;
};

constexpr int32_t kHeaderWords = 10;
constexpr int32_t kChecksumWord = offsetof(TemplateHeader, checksum) / sizeof(uint32_t);
static_assert(sizeof(TemplateHeader) == kHeaderWords * sizeof(uint32_t));

int64_t dataWordCount(int32_t size, int32_t bits) { return int64_t{size} * bits / 32 + 1; }

// Takes the header of a template; false when the words that are there cannot hold it. Templates
// come from outside: with this and holdsItsCodes, one whose header, size word or codes run past
// the words given is refused as corrupt instead of being read beyond them.
bool takeHeader(const uint32_t* words, int32_t available, TemplateHeader& header) {
  if (available < kHeaderWords) return false;
  std::memcpy(&header, words, sizeof header);
  return evc_wordCount(words) >= kHeaderWords && evc_wordCount(words) <= available;
}

bool holdsItsCodes(const TemplateHeader& header) {
  return header.size >= 0 && ets_isValidCodeWidth(header.bits) &&
         kHeaderWords + dataWordCount(header.size, header.bits) <=
             int64_t{header.sizeInBytes} / int64_t{sizeof(uint32_t)};
}

// Codes are unpacked in blocks that stay in the cache.
constexpr int32_t kBlockSize = 256;

// The data is taken as bytes, since that of a template lies in 32-bit words.
void unpackBlock(const void* data, int32_t bits, int64_t first, int32_t count, int16_t* aligned) {
  int16_t packed[kBlockSize];
  std::memcpy(packed, static_cast<const char*>(data) + first * bits / 8,
              (count * bits + 15) / 16 * sizeof(int16_t));
  ets_unpackAligned(packed, bits, 0, count, aligned);
}

int32_t correlate(const void* data1, uint32_t size1, int32_t bits1, const void* data2,
                  uint32_t size2, int32_t bits2) {
  constexpr const char* kRawCorrl =
      "int32 evc_CompactCue::rawCorrl( const uint16* data1A, uint32 size1A, uint32 bits1A, const "
      "uint16* data2A, uint32 size2A, uint32 bits2A )";
  if (size1 != size2) {
    throw ert_Error("%s:\nComparing cues of different sizes is currently not supported\n",
                    kRawCorrl);
  }
  if (!ets_isValidCodeWidth(bits1) || !ets_isValidCodeWidth(bits2)) {
    throw ert_Error("%s:\nbitsA > 16 or bitsA < 2 not supported", kRawCorrl);
  }
  uint32_t sum = 0;
  for (int64_t first = 0; first < size1; first += kBlockSize) {
    const auto count = static_cast<int32_t>(std::min<int64_t>(kBlockSize, size1 - first));
    int16_t codes1[kBlockSize];
    int16_t codes2[kBlockSize];
    unpackBlock(data1, bits1, first, count, codes1);
    unpackBlock(data2, bits2, first, count, codes2);
    for (int32_t i = 0; i < count; ++i) {
      sum += (codes1[i] * codes2[i] + (1 << (kProductShift - 1))) >> kProductShift;
    }
  }
  return static_cast<int32_t>(sum);
}

float mapSimilarity(float dotProduct, float fermiArgument, evc_SimMapType map) {
  float similarity = 0;
  if (map == evc_SM_RAW_SIM) {
    similarity = (dotProduct + 1) * 0.5f;
  } else if (map == evc_SM_STD_FERMI_SIM) {
    similarity = ets_fastFermi(fermiArgument);
  } else if (map == evc_SM_SOFT_FERMI_SIM) {
    similarity = (dotProduct + 1) * 0.05f + ets_fastFermi(fermiArgument) * 0.9f;
  }
  return std::clamp(similarity, 0.0f, 1.0f);
}

float meanOfFermiWords(int32_t word1, int32_t word2) {
  return (int64_t{word1} + word2) / kFermiUnit * 0.5f;
}

}  // namespace

const char* evc_name(evc_SimMapType type) { return kSimMaps.name(type); }
evc_SimMapType evc_simMapType(const char* name) { return kSimMaps.value(name); }

esm_OutStream& operator<<(esm_OutStream& out, evc_SimMapType type) {
  return kSimMaps.write(out, type);
}

esm_InStream& operator>>(esm_InStream& in, evc_SimMapType& type) { return kSimMaps.read(in, type); }

EBS_DEFINE_CLASS(evc_CompactCue);

void evc_CompactCue::describe(ebs_Schema<Self>& s) {
  s.version(102);
  s.field("format id = ", &Self::formatIdE);
  s.field("fermi center = ", &Self::fermiCenterE);
  s.field("fermi factor = ", &Self::fermiFactorE);
  s.field("size =     ", &Self::sizeE);
  s.field("bits =     ", &Self::bitsE);
  s.field("inv norm = ", &Self::invNormE);
  s.field("data arr = ", &Self::dataArrE);
  s.afterRead(&Self::requireCodes);
}

void evc_CompactCue::requireCodes() const {
  if (sizeE < 0 || !ets_isValidCodeWidth(bitsE) ||
      int64_t{sizeE} * bitsE > int64_t{dataArrE.size()} * 16) {
    throw ert_Error("evc_CompactCue:\nCorrupt cue data (%i words for %i values of %i bits)",
                    dataArrE.size(), sizeE, bitsE);
  }
}

void evc_CompactCue::create(const evc_FloatCue& cue, int32_t bits) {
  constexpr const char* kCreate =
      "void evc_CompactCue::create( const evc_FloatCue& cueA, int32 bitsA )";
  if (!ets_isValidCodeWidth(bits)) {
    throw ert_Error("%s\nbitsA > 16 or bitsA < 2 not supported", kCreate);
  }
  if (cue.vecE.size() > kMaxSize) {
    throw ert_Error("%s\ncueA is too large (possibile overflow in similarity function)", kCreate);
  }
  formatIdE = cue.formatId();
  fermiCenterE = cue.fermiCenterE;
  fermiFactorE = cue.fermiFactorE;
  sizeE = cue.vecE.size();
  bitsE = bits;

  float largest = 0;
  for (const float component : cue.vecE) largest = std::max(largest, std::abs(component));
  const int32_t largestCode = (1 << (bits - 1)) - 1;
  invNormE = largest / (largestCode << (16 - bits));
  const float scale = largestCode / largest;

  dataArrE.size(ets_packedWordCount(sizeE, bits));
  dataArrE.fill(0);
  for (int32_t i = 0; i < sizeE; ++i) {
    const auto code = base::SaturatingCast<int32_t>(std::rint(scale * cue.vecE[i]));
    ets_packCode(dataArrE.data(), bits, i, code);
  }
}

int32_t evc_CompactCue::rawCorrl(const uint16_t* data1, uint32_t size1, uint32_t bits1,
                                 const uint16_t* data2, uint32_t size2, uint32_t bits2) {
  return correlate(data1, size1, bits1, data2, size2, bits2);
}

float evc_CompactCue::rawSim(const evc_Cue& other) const {
  constexpr const char* kSim = "float evc_CompactCue::sim( const evc_Cue& cueA ) const";
  constexpr const char* kHint =
      "The templates were probably generated by incompatible converter modules";
  const auto* partner = ebs_cast<Self>(&other);
  if (!partner) throw ert_Error("%s:\ncannot compare with %s\n%s", kSim, other.className(), kHint);
  if (partner->formatIdE != formatIdE) {
    throw ert_Error("%s:\nCues have incompatible formats\n%s", kSim, kHint);
  }
  requireCodes();
  partner->requireCodes();
  const int32_t correlation = correlate(dataArrE.data(), sizeE, bitsE, partner->dataArrE.data(),
                                        partner->sizeE, partner->bitsE);
  return correlation * invNormE * partner->invNormE * kProductUnit;
}

float evc_CompactCue::sim(const evc_Cue& other) const { return sim(other, evc_SM_STD_FERMI_SIM); }

float evc_CompactCue::sim(const evc_Cue& other, evc_SimMapType map) const {
  const float dotProduct = rawSim(other);
  return mapSimilarity(dotProduct, fermiArgument(dotProduct, static_cast<const Self&>(other)), map);
}

float evc_CompactCue::sim(const uint32_t* words1, int32_t size1, const uint32_t* words2,
                          int32_t size2, evc_SimMapType map) {
  constexpr const char* kSim =
      "float evc_CompactCue::sim( const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, int32 "
      "arr2SizeA )";
  TemplateHeader a, b;
  if (!takeHeader(words1, size1, a) || !takeHeader(words2, size2, b) || !holdsItsCodes(a) ||
      !holdsItsCodes(b)) {
    throw ert_Error("%s:\nCorrupt cue data", kSim);
  }
  if (a.formatId != b.formatId) throw ert_Error("%s:\nCues are not comparable", kSim);

  const int32_t correlation =
      correlate(words1 + kHeaderWords, a.size, a.bits, words2 + kHeaderWords, b.size, b.bits);
  const float dotProduct =
      a.invNorm / kInvNormUnit * correlation * (b.invNorm / kInvNormUnit) * kProductUnit;
  const float center = meanOfFermiWords(a.fermiCenter, b.fermiCenter);
  const float factor = meanOfFermiWords(a.fermiFactor, b.fermiFactor);
  return mapSimilarity(dotProduct, factor * (dotProduct - center), map);
}

int32_t evc_CompactCue::exportSize() const { return kHeaderWords + dataWordCount(sizeE, bitsE); }

int32_t evc_CompactCue::exportArr(uint32_t* words, int32_t size) const {
  requireCodes();
  const int32_t total = exportSize();
  if (size < total) {
    throw ert_Error(
        "int32 evc_CompactCue::exportArr( uint32* arrA, int32 arrSizeA ) const:\nbuffer too small");
  }
  TemplateHeader header = {};
  header.sizeInBytes = total * sizeof(uint32_t);
  header.classId = staticClassId().id();
  header.formatId = formatIdE;
  header.fermiCenter = base::SaturatingCast<int32_t>(fermiCenterE * kFermiUnit);
  header.fermiFactor = base::SaturatingCast<int32_t>(fermiFactorE * kFermiUnit);
  header.invNorm = base::SaturatingCast<uint32_t>(invNormE * kInvNormUnit);
  header.size = sizeE;
  header.bits = bitsE;

  std::memcpy(words, &header, sizeof header);
  std::fill(words + kHeaderWords, words + total, 0);
  if (const int32_t halves = std::min(dataArrE.size(), 2 * (total - kHeaderWords)); halves > 0) {
    std::memcpy(words + kHeaderWords, dataArrE.data(), halves * sizeof(int16_t));
  }
  evc_sealChecksum(words, total, kChecksumWord);
  return total;
}

int32_t evc_CompactCue::importArr(const uint32_t* words, int32_t size) {
  const auto require = [](bool sound, const char* problem) {
    if (sound) return;
    throw ert_Error("int32 evc_CompactCue::importArr( const uint32* arrA, int32 arrSizeA ):\n%s",
                    problem);
  };
  TemplateHeader header;
  require(takeHeader(words, size, header), "Corrupt data");
  require(evc_wordSum(words, evc_wordCount(words)) == evc_kIntactSum, "Checksum error");
  require(header.classId == staticClassId().id(), "Format Error (Different object associated)");
  require(header.exportFormat == 0, "Format Error (Unsupported export format number)");
  require(holdsItsCodes(header), "Corrupt data");

  dataArrE.size(2 * dataWordCount(header.size, header.bits));
  std::memcpy(dataArrE.data(), words + kHeaderWords, dataArrE.size() * sizeof(int16_t));
  formatIdE = header.formatId;
  fermiCenterE = header.fermiCenter / kFermiUnit;
  fermiFactorE = header.fermiFactor / kFermiUnit;
  invNormE = header.invNorm / kInvNormUnit;
  sizeE = header.size;
  bitsE = header.bits;
  return evc_wordCount(words);
}

}  // namespace pictor
