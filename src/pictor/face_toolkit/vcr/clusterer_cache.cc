#include "pictor/face_toolkit/vcr/clusterer_cache.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {

EBS_DEFINE_VALUE_CLASS(vcr_IdxSimArr);

void vcr_IdxSimArr::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.custom("size = ", &Self::writePairs, &Self::readPairs);
  s.equalsDerived();
}

void vcr_IdxSimArr::writePairs(esm_OutStream& out) const {
  out << size();
  if (out.isText()) out.label(" ");
  for (const vcr_IdxSim& pair : *this) {
    if (out.isText()) {
      out.label("( ") << pair.idxE;
      out.label(", ") << pair.simE;
      out.label(") ");
    } else {
      out << pair.idxE << pair.simE;
    }
  }
}

void vcr_IdxSimArr::readPairs(esm_InStream& in) {
  ert_TmplArr::size(in.readCount(8));
  for (vcr_IdxSim& pair : *this) {
    if (in.isText()) {
      in.label("(") >> pair.idxE;
      in.label(",") >> pair.simE;
      in.label(")");
    } else {
      in >> pair.idxE >> pair.simE;
    }
  }
}

int32_t vcr_IdxSimArr::find(int32_t index) const {
  int32_t position = 0;
  while (position < size() && (*this)[position].idxE != index) ++position;
  return position;
}

vcr_IdxSim vcr_IdxSimArr::pop() {
  const vcr_IdxSim last = back();
  ert_TmplArr::size(size() - 1, true);
  return last;
}

void vcr_IdxSimArr::boundedInsert(const vcr_IdxSim& pair, int32_t capacity) {
  if (size() < capacity) {
    append(pair);
    for (int32_t p = size() - 1; p > 0 && (*this)[p - 1].simE > pair.simE; --p) {
      std::swap((*this)[p - 1], (*this)[p]);
    }
  } else if (size() > 0 && pair.simE > (*this)[0].simE) {
    // A list of no capacity may be empty and full at once: it has no smallest pair to replace.
    (*this)[0] = pair;
    for (int32_t p = 0; p + 1 < size() && (*this)[p + 1].simE < pair.simE; ++p) {
      std::swap((*this)[p], (*this)[p + 1]);
    }
  }
}

void vcr_IdxSimArr::raise(const vcr_IdxSim& pair, int32_t capacity) {
  if (empty() || pair.simE <= (*this)[0].simE) return;
  int32_t p = find(pair.idxE);
  if (p == size()) {
    boundedInsert(pair, capacity);
    return;
  }
  (*this)[p].simE = pair.simE;
  for (; p + 1 < size() && (*this)[p + 1].simE < pair.simE; ++p) {
    std::swap((*this)[p], (*this)[p + 1]);
  }
}

EBS_DEFINE_CLASS(vcr_ClustererCache);

void vcr_ClustererCache::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field("skip both clustered =     ", &Self::skipBothClusteredE);
  s.field("skip equal cluster id =   ", &Self::skipEqualClusterIdE);
  s.field("skip unequal cluster id = ", &Self::skipUnequalClusterIdE);
  s.field("rows =                    ", &Self::rowsE);
  s.field("cached offset =           ", &Self::cachedOffsetE);
  s.field("cached rows =             ", &Self::cachedRowsE);
  s.field("cached values =           ", &Self::cachedValuesE);
  s.field("merging =                 ", &Self::mergingE);
  s.field("symmetric =               ", &Self::symmetricE);
  s.field("data =                    ", &Self::dataE);
  s.afterRead(&Self::checkBand);
  s.equalsDerived();
}

// A cache from a stream indexes records with its pairs: each must name a row of the cache, or
// making it symmetric would write the mirrored pair past the rows. Where its band lies is left
// to the operations that use it: a merge refuses a band beyond the rows with its own message.
void vcr_ClustererCache::checkBand() const {
  constexpr const char* kSignature = "void vcr_ClustererCache::checkBand() const";
  const int64_t firstRow = mergingE ? 0 : cachedOffsetE;
  for (int32_t element = 0; element < dataE.size(); ++element) {
    if (dataE[element].empty()) continue;
    const auto* pairs = dataE[element].as<vcr_IdxSimArr>();
    if (!pairs) {
      throw ert_Error("%s:\ndata element %i is no vcr_IdxSimArr", kSignature, element);
    }
    for (const vcr_IdxSim& pair : *pairs) {
      if (pair.idxE < 0 || pair.idxE >= rowsE) {
        throw ert_Error("%s:\nindex %i in row %i is out of range [0, %i]", kSignature, pair.idxE,
                        int32_t(firstRow + element), rowsE - 1);
      }
    }
  }
}

void vcr_ClustererCache::clear() {
  reset();
  skipBothClusteredE = skipEqualClusterIdE = skipUnequalClusterIdE = false;
}

void vcr_ClustererCache::reset() {
  rowsE = cachedOffsetE = cachedRowsE = 0;
  cachedValuesE = 0;
  mergingE = symmetricE = false;
  dataE.clear();
}

bool vcr_ClustererCache::isComplete() const {
  if (cachedOffsetE != 0 || rowsE != cachedRowsE || rowsE != dataE.size()) return false;
  for (const ebs_ObjectRef& element : dataE) {
    if (element.empty()) return false;
  }
  return true;
}

const vcr_IdxSimArr* vcr_ClustererCache::rowPairs(int32_t row) const {
  const int32_t element = row - (mergingE ? 0 : cachedOffsetE);
  if (element < 0 || element >= dataE.size()) return nullptr;
  return dataE[element].as<vcr_IdxSimArr>();
}

bool vcr_ClustererCache::isCached(int32_t row) const { return rowPairs(row) != nullptr; }

vcr_SimRows::Row vcr_ClustererCache::row(int32_t row) const {
  const vcr_IdxSimArr* pairs = rowPairs(row);
  if (!pairs) return {nullptr, nullptr};
  return {pairs->begin(), pairs->end()};
}

void vcr_ClustererCache::createRawCache(float threshold, const vcr_CueInfoBase& base,
                                        int32_t offset, int32_t count) {
  constexpr const char* kSignature =
      "void vcr_ClustererCache::createRawCache( const vcr_CueInfoBase& baseA, int32 rowOffsA, "
      "int32 rowsA )";
  if (offset < 0 || int64_t{offset} + count > base.size()) {
    throw ert_Error("%s:\nrow range outside source data range\n", kSignature);
  }
  // A cache read from a stream may claim more rows than its data holds: the band must fit both,
  // or its rows would be written past the data.
  const int32_t heldRows = std::min(cachedRowsE, dataE.size());
  if (offset - cachedOffsetE < 0 || int64_t{offset} + count - cachedOffsetE > heldRows) {
    throw ert_Error("%s:\nrow range outside target data range\n", kSignature);
  }
  if (symmetricE) throw ert_Error("%s:\nsymmetricE == true\n", kSignature);

  vcr_IdxSimArr pairs;
  pairs.reserve(static_cast<int32_t>(std::floor(base.size() * 0.001f + 0.5)));
  for (int32_t k = offset + count - 1; k >= offset; --k) {
    pairs.ert_TmplArr::size(0);
    for (int32_t i = 0; i < k; ++i) {
      if (vcr_skipsPair(skipBothClusteredE, skipEqualClusterIdE, skipUnequalClusterIdE, base[k].idE,
                        base[i].idE)) {
        continue;
      }
      const float sim = base.sim(k, i);
      if (sim > threshold) pairs.append({i, sim});
    }
    dataE[k - cachedOffsetE] = pairs;
  }
}

void vcr_ClustererCache::createPartialCache(float threshold, const vcr_CueInfoBase& base,
                                            int64_t part, int64_t parts) {
  constexpr const char* kSignature =
      "void vcr_ClustererCache::createPartialCache( float thrA, const vcr_CueInfoBase& baseA, "
      "int64 partIndexA, int64 partsA )";
  rowsE = base.size();
  dataE.clear();
  if (part >= parts) {
    throw ert_Error("%s:\npartIndexA (%i) >= partsA (%i)\n", kSignature, part, parts);
  }
  // A part before the first, as a job read from a stream may name, has no band: the square root
  // of its share would be NaN, and the band's rows would be no number at all.
  if (part < 0) throw ert_Error("%s:\npartIndexA (%i) < 0\n", kSignature, part);
  // Row k costs about k comparisons: equal steps of the square root give equal work.
  const double rows = rowsE;
  cachedOffsetE = static_cast<int32_t>(std::floor(rows * std::sqrt(double(part) / parts)));
  const auto end = static_cast<int32_t>(std::floor(rows * std::sqrt(double(part + 1) / parts)));
  cachedRowsE = end - cachedOffsetE;
  symmetricE = false;
  dataE.size(cachedRowsE);
  dataE.create(vcr_IdxSimArr::staticClassId());
  createRawCache(threshold, base, cachedOffsetE, cachedRowsE);
}

void vcr_ClustererCache::mergeFrom(vcr_ClustererCache& partial) {
  constexpr const char* kSignature =
      "void vcr_ClustererCache::mergeFrom( vcr_ClustererCache& partialCacheA )";
  if (partial.rowsE == 0) return;
  if (partial.symmetricE) {
    if (!partial.isComplete()) {
      throw ert_Error("%s:\npartialCacheA is symmetric but not complete", kSignature);
    }
    cachedValuesE = partial.cachedValuesE;
  }
  // A target read from a stream may hold a band that reaches past its rows, or be a full-size
  // cache with fewer elements than rows: its rows would be placed or merged past its data.
  if (mergingE && dataE.size() != rowsE) {
    throw ert_Error("%s:\ndata size mismatch\n", kSignature);
  }
  if (!mergingE) {
    ebs_ObjectArr placed;
    if (cachedRowsE > 0) {
      if (dataE.size() != cachedRowsE || cachedOffsetE < 0 ||
          int64_t{cachedOffsetE} + dataE.size() > rowsE) {
        throw ert_Error("%s:\ndata size mismatch\n", kSignature);
      }
      placed.size(rowsE);
      for (int32_t element = 0; element < dataE.size(); ++element) {
        placed.at(cachedOffsetE + element) = std::move(dataE[element]);
      }
    } else {
      rowsE = partial.rowsE;
      placed.size(rowsE);
    }
    dataE = std::move(placed);
    cachedOffsetE = 0;
    mergingE = true;
    symmetricE = partial.symmetricE;
  }
  if (rowsE != partial.rowsE) {
    throw ert_Error("%s:\nRows size mismatch (rowsE = %i, partialCacheA.rows() = %i)\n", kSignature,
                    rowsE, partial.rowsE);
  }
  const int32_t offset = partial.mergingE ? 0 : partial.cachedOffsetE;
  for (int32_t element = 0; element < partial.dataE.size(); ++element) {
    // A full-size cache shares only the elements that hold a row; every element of a band has its
    // row checked.
    if (partial.mergingE && partial.dataE[element].empty()) continue;
    const int64_t row = int64_t{element} + offset;
    if (row < 0 || row >= rowsE) {
      throw ert_Error("%s:\nRow index (%i) out of range [0, %i]\n", kSignature, row, rowsE - 1);
    }
    // An empty element holds no row: taken over, it would drop a row merged before.
    if (partial.dataE[element].empty()) continue;
    ebs_ObjectRef& target = dataE[static_cast<int32_t>(row)];
    if (target.empty()) ++cachedRowsE;
    target = std::move(partial.dataE[element]);
  }
  partial.reset();
}

void vcr_ClustererCache::symmetrize() {
  if (symmetricE) return;
  if (!isComplete()) {
    throw ert_Error("%s:\ncache is incomplete", "void vcr_ClustererCache::symmetrize()");
  }
  std::vector<int32_t> mirrored(rowsE, 0);
  std::vector<int32_t> ownSizes(rowsE);
  for (int32_t r = 0; r < rowsE; ++r) {
    const auto& pairs = dataE[r].object<vcr_IdxSimArr>();
    ownSizes[r] = pairs.size();
    for (const vcr_IdxSim& pair : pairs) ++mirrored[pair.idxE];
  }
  cachedValuesE = 0;
  for (int32_t r = 0; r < rowsE; ++r) {
    auto& pairs = dataE[r].object<vcr_IdxSimArr>();
    pairs.reserve(ownSizes[r] + mirrored[r]);
    cachedValuesE += ownSizes[r] + mirrored[r];
  }
  for (int32_t r = 0; r < rowsE; ++r) {
    const auto& pairs = dataE[r].object<vcr_IdxSimArr>();
    for (int32_t p = 0; p < ownSizes[r]; ++p) {
      dataE[pairs[p].idxE].object<vcr_IdxSimArr>().append({r, pairs[p].simE});
    }
  }
  symmetricE = true;
}

}  // namespace pictor
