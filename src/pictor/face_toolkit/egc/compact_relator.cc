#include "pictor/face_toolkit/egc/compact_relator.h"

#include <algorithm>
#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egc/disp_relators.h"
#include "pictor/face_toolkit/evc/cue_collection.h"

namespace pictor {
namespace {

constexpr const char* kSimCues =
    "float egc_APhCompactCueArrRelator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) const";
constexpr const char* kSimWords =
    "float egc_APhCompactCueArrRelator::sim( const uint32* arr1A, int32 arr1SizeA, const uint32* "
    "arr2A, int32 arr2SizeA ) const";
// The bank that a template header stands for is rebuilt with this precision.
constexpr double kBankPrecision = 10.0;
// Fixed-point wave vectors are in units of 1/4096.
constexpr float kKScale = 4096;
// Node similarities come in units of 2^-22.
constexpr float kSimUnit = 1.f / (1 << 22);

// 32-bit arithmetic that wraps, as the fixed-point similarity is defined.
int32_t mul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
int32_t add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t sub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

bool isCompactId(uint32_t id) {
  return id == egc_APhCompactCueArr::staticClassId().id() ||
         id == egc_APhReducedCueArr::staticClassId().id();
}

const char* classNameOf(uint32_t id) {
  return ebs_validClassId(id) ? ebs_classIdOf(id).name() : ebs_NoClass.name();
}

// The class word of an export. A buffer too short to hold it is refused rather than read past.
uint32_t classWord(const uint32_t* words, int32_t size) {
  if (!words || size < 2) throw ert_Error("%s:\nBuffer too small\n", kSimWords);
  return words[1];
}

// Calls visit(element words, words that remain) for each element of a list export. An element
// whose extent is 0 or runs past the list's end would make the walk stop moving or read beyond the
// list; such a list is refused as damaged, with the text that the list's own import gives.
template <class Visit>
void forEachListElement(const uint32_t* list, int32_t size, Visit visit) {
  if (size < evc_CueArr::kHeaderWords || list[0] / 4 > static_cast<uint32_t>(size)) {
    throw ert_Error("%s:\nBuffer too small\n", kSimWords);
  }
  const auto listWords = static_cast<int32_t>(list[0] / 4);
  int32_t position = evc_CueArr::kHeaderWords;
  for (uint32_t i = 0; i < list[evc_CueArr::kCountWord]; ++i) {
    const int32_t remaining = size - position;
    if (position >= listWords || list[position] == 0 ||
        list[position] > static_cast<uint32_t>(listWords - position)) {
      throw ert_Error("%s:\nData Corrupt\n", kSimWords);
    }
    visit(list + position, remaining);
    position += static_cast<int32_t>(list[position]);
  }
}

}  // namespace

EBS_DEFINE_CLASS(egc_APhCompactCueArrRelator);

void egc_APhCompactCueArrRelator::describe(ebs_Schema<Self>& s) {
  s.version(101);
  s.field("threshold =   ", &Self::thresholdE);
  s.field("use disp sim = ", &Self::useDispSimE).since(101);
  s.copied(&Self::bankE);
  s.copied(&Self::fixedKE);
  s.assignFrom<egc_DispCueArrThrRelator>([](Self& self, const egc_DispCueArrThrRelator& other) {
    self.thresholdE = other.thresholdE;
    self.bankE = egc_GaborParam();
    self.fixedKE.release();
  });
}

bool egc_APhCompactCueArrRelator::cue1ClassOk(const ebs_ClassId& classId) const {
  return isCompactId(classId.id()) ||
         classId.isDerivedFrom(egc_APhCompactCueArr::staticClassId()) ||
         classId.isDerivedFrom(egc_APhReducedCueArr::staticClassId());
}

bool egc_APhCompactCueArrRelator::cue2ClassOk(const ebs_ClassId& classId) const {
  return cue1ClassOk(classId);
}

const egc_APhCompactCueArr* egc_APhCompactCueArrRelator::compactOf(
    const evc_Cue& cue, egc_APhCompactCueArr& scratch) const {
  if (const auto* compact = ebs_cast<egc_APhCompactCueArr>(&cue)) return compact;
  if (const auto* reduced = ebs_cast<egc_APhReducedCueArr>(&cue)) {
    scratch = *reduced;
    return &scratch;
  }
  return nullptr;
}

float egc_APhCompactCueArrRelator::sim(const evc_Cue& cue1, const evc_Cue& cue2) const {
  const egc_APhCompactCueArr* jets1 = compactOf(cue1, scratch1E);
  if (!jets1) {
    const auto* cues = ebs_cast<evc_CueCollection>(&cue1);
    if (!cues) {
      throw ert_Error(
          "%s:\ncue1A '%s' is incompatible with relator.\nPossibly caused by invalid combination "
          "of modules.",
          kSimCues, cue1.className());
    }
    float best = 0;
    for (int32_t i = 0; i < cues->size(); ++i) best = std::max(best, sim(cues->cue(i), cue2));
    return best;
  }
  const egc_APhCompactCueArr* jets2 = compactOf(cue2, scratch2E);
  if (!jets2) {
    const auto* cues = ebs_cast<evc_CueCollection>(&cue2);
    if (!cues) {
      throw ert_Error(
          "%s:\ncue2A '%s' is incompatible with relator\nPossibly caused by invalid combination "
          "of modules.",
          kSimCues, cue2.className());
    }
    float best = 0;
    for (int32_t i = 0; i < cues->size(); ++i) best = std::max(best, sim(cue1, cues->cue(i)));
    return best;
  }
  return compare(*jets1, *jets2);
}

float egc_APhCompactCueArrRelator::compare(const egc_APhCompactCueArr& jets1,
                                           const egc_APhCompactCueArr& jets2) const {
  const egc_CompactHeader h1 = jets1.header();
  const egc_CompactHeader h2 = jets2.header();
  const bool match = jets1.size() == jets2.size() && h1.levels == h2.levels &&
                     h1.directions == h2.directions && h1.maximum == h2.maximum &&
                     h1.factor == h2.factor;
  if (!match) throw ert_Error("%s:\ncues don't match", kSimCues);
  const int32_t nodes = jets1.size();
  // Without nodes there is nothing to compare, and a header without data must not size a bank.
  if (nodes == 0) return 0;

  // Matching levels and directions alone would keep the bank of the last templates compared. The
  // wave vectors also depend on the maximum and the factor, so a kept bank would compare these
  // templates with another header's wave vectors, and a similarity would depend on which templates
  // came first. The bank is therefore rebuilt when any of the four numbers differs.
  const bool sameBank = bankE.parametric() && bankE.levels() == h1.levels &&
                        bankE.directions() == h1.directions && bankE.maximum() == h1.maximum &&
                        bankE.factor() == h1.factor;
  if (!sameBank) {
    bankE.createKArr(h1.levels, h1.directions, h1.maximum, h1.factor, h1.sigma, kBankPrecision);
    fixedKE.size(2 * bankE.size());
    for (int32_t i = 0; i < bankE.size(); ++i) {
      fixedKE[2 * i] = static_cast<int16_t>(std::lrintf(bankE.kArr()[i].x * kKScale));
      fixedKE[2 * i + 1] = static_cast<int16_t>(std::lrintf(bankE.kArr()[i].y * kKScale));
    }
  }

  const int32_t block = jets1.blockSize();
  float sum = 0;
  for (int32_t j = 0; j < nodes; ++j) {
    const int16_t* jet1 = jets1.data().data() + 2 * int64_t{j} * block;
    const int16_t* jet2 = jets2.data().data() + 2 * int64_t{j} * block;
    const int32_t s = useDispSimE
                          ? fixedDispSim(jet1, jet2, fixedKE.data(), h1.levels, h1.directions)
                          : fixedAbsSim(jet1, jet2, block);
    const float similarity = static_cast<float>(s) * kSimUnit;
    if (similarity >= thresholdE) sum += similarity;
  }
  return sum / nodes;
}

float egc_APhCompactCueArrRelator::sim(const uint32_t* words1, int32_t size1,
                                       const uint32_t* words2, int32_t size2) const {
  const uint32_t id1 = classWord(words1, size1);
  const uint32_t listId = evc_CueArr::staticClassId().id();
  if (isCompactId(id1)) {
    const uint32_t id2 = classWord(words2, size2);
    // The compact import takes a reduced export too, decoding it.
    scratch1E.importArr(words1, size1);
    if (isCompactId(id2)) {
      scratch2E.importArr(words2, size2);
      return compare(scratch1E, scratch2E);
    }
    if (id2 == listId) {
      float best = 0;
      forEachListElement(words2, size2, [&](const uint32_t* element, int32_t remaining) {
        scratch2E.importArr(element, remaining);
        best = std::max(best, compare(scratch1E, scratch2E));
      });
      return best;
    }
    throw ert_Error("%s:\nCannot handle object %s\n", kSimWords, classNameOf(id2));
  }
  if (id1 == listId) {
    float best = 0;
    forEachListElement(words1, size1, [&](const uint32_t* element, int32_t remaining) {
      best = std::max(best, sim(element, remaining, words2, size2));
    });
    return best;
  }
  throw ert_Error("%s:\nCannot handle object %s\n", kSimWords, classNameOf(id1));
}

int32_t egc_APhCompactCueArrRelator::fixedAbsSim(const int16_t* jet1, const int16_t* jet2,
                                                 int32_t entries) {
  int32_t sum = 0;
  for (int32_t e = 0; e < entries; ++e) sum = add(sum, mul(jet1[2 * e], jet2[2 * e]));
  return add(sum, 32) >> 6;
}

// Coarse to fine as egc_estimateDisp, in 32-bit integers: displacements in 1/1024 pixel,
// phases in radians times 2^12 or 2^16, and 163/1024 and 3217/512 standing for 1/(2 pi) and 2 pi.
int32_t egc_APhCompactCueArrRelator::fixedDispSim(const int16_t* jet1, const int16_t* jet2,
                                                  const int16_t* k, int32_t levels,
                                                  int32_t directions) {
  if (int64_t{levels} * directions < 2) return 0;
  int32_t dx = 0;
  int32_t dy = 0;
  const auto residualAt = [&](int32_t e) {
    const int32_t kx = k[2 * e];
    const int32_t ky = k[2 * e + 1];
    const int32_t predicted = sub(mul(kx, dx), mul(ky, dy)) >> 6;
    const int32_t phaseDiff = sub(jet1[2 * e + 1], jet2[2 * e + 1]);
    const auto r = static_cast<int16_t>(sub(phaseDiff, mul(predicted, 163) >> 10));
    return std::pair<int32_t, int32_t>(predicted, r);
  };
  int32_t px = 0, py = 0, gxx = 0, gxy = 0, gyy = 0;
  for (int32_t level = levels - 1; level >= 0; --level) {
    for (int32_t direction = directions - 1; direction >= 0; --direction) {
      const int32_t e = level * directions + direction;
      const int32_t kx = k[2 * e];
      const int32_t ky = k[2 * e + 1];
      const auto [predicted, r] = residualAt(e);
      const int32_t difference = add(predicted, mul(r, 3217) >> 9) >> 4;
      const int32_t w = add(mul(jet1[2 * e], jet2[2 * e]), 8192) >> 14;
      const int32_t u = mul(kx, w) >> 14;
      const int32_t v = mul(-ky, w) >> 14;
      px = add(px, mul(difference, u) >> 2);
      py = add(py, mul(difference, v) >> 2);
      gxx = add(gxx, mul(kx, u) >> 2);
      gxy = add(gxy, mul(-ky, u) >> 2);
      gyy = add(gyy, mul(-ky, v) >> 2);
    }
    // Fewer levels to go leave room for larger sums.
    const int32_t remaining = level + 1;
    const int32_t scaleShift = 10 - remaining / 2;
    const int32_t shift = scaleShift < 0 ? 31 : scaleShift;
    const int32_t sxx = gxx >> shift;
    const int32_t sxy = gxy >> shift;
    const int32_t syy = gyy >> shift;
    const int32_t sx = px >> shift;
    const int32_t sy = py >> shift;
    const int32_t det = sub(mul(syy, sxx), mul(sxy, sxy)) >> 6;
    if (det != 0) {
      // A negative determinant reads as a huge unsigned one and gives no displacement.
      const auto q = static_cast<int32_t>((uint32_t{1} << 30) / static_cast<uint32_t>(det));
      dx = mul(sub(mul(sx, syy), mul(sy, sxy)) >> 10, q) >> 16;
      dy = mul(sub(mul(sy, sxx), mul(sx, sxy)) >> 10, q) >> 16;
    }
  }
  int32_t sum = 0;
  for (int32_t e = 0; e < levels * directions; ++e) {
    const int32_t rho = mul(residualAt(e).second, 3217) >> 13;
    const int32_t cosine = sub(1 << 24, mul(rho, rho) >> 1) >> 11;
    const int32_t weight = mul(jet1[2 * e], jet2[2 * e]) >> 16;
    sum = add(sum, add(mul(cosine, weight), 4) >> 3);
  }
  return sum;
}

}  // namespace pictor
