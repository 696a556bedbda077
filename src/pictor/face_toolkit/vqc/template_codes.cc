#include "pictor/face_toolkit/vqc/template_codes.h"

#include <cmath>
#include <limits>

#include "pictor/face_toolkit/ert/error.h"
#include "pictor/face_toolkit/evc/templates.h"

namespace pictor {
namespace {

constexpr float kScoreUnit = 268435456.0f;  // 2^28
constexpr double kScoreStep = 3.7252903e-09;
constexpr int32_t kLargestPositionBits = 25;

uint32_t parity(uint32_t word) { return static_cast<uint32_t>(__builtin_parity(word)); }

bool inside(int32_t index, int32_t size) { return index >= 0 && index < size; }

struct StoredCode {
  vqc_HammingResult result;
  uint32_t code;
  int32_t word;
  int32_t bit;
};

// Steps through what the stored code says of the array; `word` and `bit` name the damaged bit of
// a correctable error.
StoredCode diagnose(const uint32_t* data, int32_t size, int32_t posIdx, int32_t negIdx) {
  StoredCode found{vqc_kHammingIntact, 0, -1, -1};
  if (!inside(posIdx, size) || !inside(negIdx, size)) {
    found.result = vqc_kHammingOutside;
    return found;
  }
  const uint32_t p = data[posIdx];
  const uint32_t q = 0u - data[negIdx];
  if (p != q && parity(p) == parity(q)) {
    found.result = vqc_kHammingUncorrectable;
    return found;
  }
  found.code = parity(p) == 0 ? p : q;
  if (parity(found.code) != 0) {
    found.result = vqc_kHammingUncorrectable;
    return found;
  }
  const uint32_t syndrome = vqc_hammingParity(data, size, posIdx, negIdx) ^ found.code;
  if ((syndrome >> 1) == 0) return found;
  if ((syndrome & 2u) == 0) {
    found.result = vqc_kHammingUncorrectable;
    return found;
  }
  const uint32_t word = syndrome >> 7;
  if (word >= static_cast<uint32_t>(size)) {
    found.result = vqc_kHammingOutside;
    return found;
  }
  // The code words are not covered: a position inside them comes from several errors.
  if (static_cast<int32_t>(word) == posIdx || static_cast<int32_t>(word) == negIdx) {
    found.result = vqc_kHammingUncorrectable;
    return found;
  }
  found.result = vqc_kHammingOneError;
  found.word = static_cast<int32_t>(word);
  found.bit = static_cast<int32_t>((syndrome >> 2) & 31u);
  return found;
}

}  // namespace

int32_t vqc_scoreWord(float score) {
  const double scaled = std::nearbyint(score * kScoreUnit);
  // Beyond the word's range the nearest word stands in, where a plain conversion would wrap a
  // score of 8 or more round to a negative one; what is no number has no score, where it would
  // read back as some arbitrary score.
  if (std::isnan(scaled)) return vqc_scoreWord(-1.0f);
  constexpr double kLowest = std::numeric_limits<int32_t>::min();
  constexpr double kHighest = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(std::fmin(std::fmax(scaled, kLowest), kHighest));
}

float vqc_scoreOf(int32_t word) {
  return static_cast<float>(static_cast<double>(static_cast<float>(word)) * kScoreStep);
}

uint32_t vqc_checksumSetup(uint32_t* data, int32_t size, int32_t index) {
  if (!inside(index, size)) {
    throw ert_Error("%s:\nidxA (%i) out of range [0, %i].\n",
                    "void vqc_checksumSetup( uint32* dataA, int32 sizeA, int32 idxA )", index,
                    size - 1);
  }
  evc_sealChecksum(data, size, index);
  return data[index];
}

uint32_t vqc_hammingParity(const uint32_t* data, int32_t size, int32_t posIdx, int32_t negIdx) {
  if ((static_cast<uint32_t>(size) >> kLargestPositionBits) != 0) {
    throw ert_Error("%s:\nArray size (%i) too large for encoding",
                    "uint32 vqc_hammingParity( const uint32* dataA, int32 sizeA, int32 posIdxA, "
                    "int32 negIdxA )",
                    size);
  }
  // The exclusive or of all covered words gives the bit-index part and the parity; the words of
  // odd parity give the word-index part.
  uint32_t all = 0;
  uint32_t wordPart = 0;
  for (int32_t i = 0; i < size; ++i) {
    if (i == posIdx || i == negIdx) continue;
    all ^= data[i];
    if (parity(data[i]) != 0) wordPart ^= static_cast<uint32_t>(i);
  }
  const uint32_t bitPart = parity(all & 0xAAAAAAAAu) | parity(all & 0xCCCCCCCCu) << 1 |
                           parity(all & 0xF0F0F0F0u) << 2 | parity(all & 0xFF00FF00u) << 3 |
                           parity(all & 0xFFFF0000u) << 4;
  const uint32_t positions = bitPart | wordPart << 5;
  const uint32_t code = positions << 2 | parity(all) << 1;
  return code | parity(code);
}

uint32_t vqc_hammingSetup(uint32_t* data, int32_t size, int32_t posIdx, int32_t negIdx) {
  static const char* const kSignature =
      "void vqc_hammingSetup( uint32* dataA, int32 sizeA, int32 posIdxA, int32 negIdxA )";
  if (!inside(posIdx, size)) {
    throw ert_Error("%s:\nposIdxA (%i) out of range [0, %i].\n", kSignature, posIdx, size - 1);
  }
  if (!inside(negIdx, size)) {
    throw ert_Error("%s:\nnegIdxA (%i) out of range [0, %i].\n", kSignature, negIdx, size - 1);
  }
  const uint32_t code = vqc_hammingParity(data, size, posIdx, negIdx);
  data[posIdx] = code;
  data[negIdx] = 0u - code;
  return data[negIdx];
}

vqc_HammingResult vqc_hammingTest(const uint32_t* data, int32_t size, int32_t posIdx,
                                  int32_t negIdx) {
  return diagnose(data, size, posIdx, negIdx).result;
}

vqc_HammingResult vqc_hammingCorrect(uint32_t* data, int32_t size, int32_t posIdx, int32_t negIdx) {
  const StoredCode found = diagnose(data, size, posIdx, negIdx);
  if (found.result != vqc_kHammingOneError) return found.result;
  data[found.word] ^= 1u << found.bit;
  data[posIdx] = found.code;
  data[negIdx] = 0u - found.code;
  return found.result;
}

}  // namespace pictor
