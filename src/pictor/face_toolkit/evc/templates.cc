#include "pictor/face_toolkit/evc/templates.h"

#include <numeric>

#include "pictor/face_toolkit/esm/in_stream.h"
#include "pictor/face_toolkit/evc/compact_cue.h"
#include "pictor/face_toolkit/evc/cue_collection.h"

namespace pictor {
namespace {

constexpr uint32_t kSizeLimitBytes = 0x40000;

constexpr const char* kSim =
    "float evc_sim( const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, int32 arr2SizeA )";

void requireSound(bool sound) {
  if (!sound) throw ert_Error("%s:\nCorrupt data", kSim);
}

// The largest of 0 and sim(words, size) over the templates that an array embeds. A template comes
// from outside: an embedded size that runs past the array's end, or nesting that runs too deep,
// is "Corrupt data" here rather than a read beyond the buffer or an exhausted stack.
template <class Sim>
float bestOfArray(const uint32_t* words, int32_t size, Sim sim) {
  const esm_NestingGuard nesting;
  requireSound(size >= evc_CueArr::kHeaderWords);
  float best = 0;
  int32_t position = evc_CueArr::kHeaderWords;
  for (uint32_t left = words[evc_CueArr::kCountWord]; left > 0; --left) {
    const int32_t available = size - position;
    const int32_t length = available > 0 ? evc_wordCount(words + position) : 0;
    requireSound(length >= evc_kCommonHeaderWords && length <= available);
    const float similarity = sim(words + position, length);
    if (similarity > best) best = similarity;
    position += length;
  }
  return best;
}

}  // namespace

uint32_t evc_wordSum(const uint32_t* words, int32_t count) {
  return std::accumulate(words, words + count, uint32_t{0});
}

void evc_sealChecksum(uint32_t* words, int32_t count, int32_t checksumWord) {
  words[checksumWord] = 0;
  words[checksumWord] = evc_kIntactSum - evc_wordSum(words, count);
}

bool evc_checksumOk(const uint32_t* words) {
  return words && words[evc_kSizeWord] < kSizeLimitBytes &&
         evc_wordSum(words, evc_wordCount(words)) == evc_kIntactSum;
}

float evc_sim(const uint32_t* words1, int32_t size1, const uint32_t* words2, int32_t size2) {
  requireSound(size1 >= evc_kCommonHeaderWords && size2 >= evc_kCommonHeaderWords);
  const uint32_t compact = evc_CompactCue::staticClassId().id();
  const uint32_t array = evc_CueArr::staticClassId().id();
  const uint32_t class1 = words1[evc_kClassWord];
  const uint32_t class2 = words2[evc_kClassWord];

  if (class1 == compact && class2 == compact) {
    return evc_CompactCue::sim(words1, size1, words2, size2, evc_SM_STD_FERMI_SIM);
  }
  if (class1 == compact && class2 == array) {
    return bestOfArray(words2, size2, [&](const uint32_t* element, int32_t size) {
      return evc_sim(words1, size1, element, size);
    });
  }
  if (class1 == array) {
    return bestOfArray(words1, size1, [&](const uint32_t* element, int32_t size) {
      return evc_sim(element, size, words2, size2);
    });
  }
  throw ert_Error(
      "%s:\nCannot compare cues (unsupported format)\nPlease check if you loaded the correct "
      "relator module for this cue type\n",
      kSim);
}

float evc_sim2(const uint32_t* words1, const uint32_t* words2) {
  return evc_sim(words1, evc_wordCount(words1), words2, evc_wordCount(words2));
}

}  // namespace pictor
