#include "pictor/face_toolkit/ets/compact/compact_vec.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ets/compact/packed_codes.h"

namespace pictor {
namespace {

constexpr int32_t kBlockSize = 256;

// Calls visit(first, count, aligned codes) for one block of the vector after the other.
template <class Visit>
void forEachBlock(const ets_CompactVec& vec, Visit visit) {
  int16_t codes[kBlockSize];
  for (int32_t first = 0, count; first < vec.size(); first += count) {
    count = std::min(kBlockSize, vec.size() - first);
    ets_unpackAligned(vec.dataArr().data(), vec.bits(), first, count, codes);
    visit(first, count, codes);
  }
}

}  // namespace

EBS_DEFINE_VALUE_CLASS(ets_CompactVec);

void ets_CompactVec::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("size =       ", &Self::sizeE);
  s.field("bits =       ", &Self::bitsE);
  s.field("bwd factor = ", &Self::bwdFactorE);
  s.field("data arr =   ", &Self::dataArrE);
  s.reader([](Self& self, esm_InStream& in) {
    // The codes are used unchecked, so the object changes only when all of it is sound.
    Self stored;
    stored.readListed(in);
    stored.checkStoredSizes();
    self = std::move(stored);
  });
  s.assignFrom<ets_FloatVec>(
      [](Self& self, const ets_FloatVec& vec) { self.create(vec, self.bitsE); });
}

void ets_CompactVec::checkStoredSizes() {
  if (ets_isValidCodeWidth(bitsE) && sizeE >= 0 &&
      int64_t{sizeE} * bitsE <= int64_t{dataArrE.size()} * 16) {
    return;
  }
  throw ert_Error(
      "esm_InStream& ets_CompactVec::read( esm_InStream& inA ):\n%i words cannot hold %i elements "
      "of %i bits",
      dataArrE.size(), sizeE, bitsE);
}

void ets_CompactVec::create(const ets_FloatVec& vec, int32_t bits) {
  if (!ets_isValidCodeWidth(bits)) {
    throw ert_Error("%s\nbitsA > 16 or bitsA < 2 not supported",
                    "void ets_CompactVec::create( const ets_FloatVec& vecA, int32 bitsA )");
  }
  dataArrE.size(ets_packedWordCount(vec.size(), bits));
  dataArrE.fill(0);
  sizeE = vec.size();
  bitsE = bits;

  // Of an empty vector both are 0, each with the array's warning.
  const float highest = vec.max();
  const float largest = std::max(highest, -vec.min());
  const int32_t largestCode = (1 << (bits - 1)) - 1;
  const float scale = largest > 0 ? largestCode / largest : 1;
  bwdFactorE = largest / (largestCode << (16 - bits));
  for (int32_t i = 0; i < sizeE; ++i) {
    // Saturating: a NaN or infinite element would make the conversion undefined (NaN gives 0).
    ets_packCode(dataArrE.data(), bits, i,
                 base::SaturatingCast<int32_t>(std::rint(vec[i] * scale)));
  }
}

bool ets_CompactVec::equals(const ebs_Object& object) const {
  const auto* other = ebs_cast<ets_CompactVec>(&object);
  return other && sizeE == other->sizeE && bitsE == other->bitsE &&
         bwdFactorE == other->bwdFactorE && dataArrE == other->dataArrE;
}

void ets_CompactVec::clear() {
  dataArrE.clear();
  sizeE = 0;
}

float ets_CompactVec::operator*(const ets_CompactVec& other) const {
  if (sizeE != other.sizeE) {
    throw ert_Error("%s:\nVectors have different size\n",
                    "float ets_CompactVec::operator*( const ets_CompactVec& vecA )");
  }
  // Summed in integers: exact, and so the same as a sum of the products in double, which is exact
  // while it stays below 2^53, as it does for fewer than 2^23 elements.
  int64_t sum = 0;
  forEachBlock(*this, [&](int32_t first, int32_t count, const int16_t* codes) {
    int16_t otherCodes[kBlockSize];
    ets_unpackAligned(other.dataArrE.data(), other.bitsE, first, count, otherCodes);
    for (int32_t i = 0; i < count; ++i) sum += codes[i] * otherCodes[i];
  });
  return static_cast<double>(sum) * bwdFactorE * other.bwdFactorE;
}

float ets_CompactVec::dotProduct(const float* values) const {
  double sum = 0;
  forEachBlock(*this, [&](int32_t first, int32_t count, const int16_t* codes) {
    for (int32_t i = 0; i < count; ++i) sum += codes[i] * values[first + i];
  });
  return sum * bwdFactorE;
}

void ets_CompactVec::expand(ets_FloatVec& vec) const {
  vec.size(sizeE);
  forEachBlock(*this, [&](int32_t first, int32_t count, const int16_t* codes) {
    for (int32_t i = 0; i < count; ++i) vec[first + i] = codes[i] * bwdFactorE;
  });
}

}  // namespace pictor
