#include "vocalis/synthesis/hmm/densities/standard_streams.h"

#include <cmath>

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/hmm/densities/stored_numbers.h"

namespace speech::fenra::hmm {
namespace {

constexpr int kGtdDimension = 3;

// A PDF has at least one value, and no more than the packed forms can number: the durations and
// every reader of a density take its first value, which a PDF of none does not have.
bool DimensionInRange(int32_t dimension) {
  return dimension >= 1 && dimension <= kMaxDensityDimension;
}

// The PDF counts of every state, refusing counts that the rest of the file cannot hold at
// `bytes_per_pdf` each.
bool ReadCounts(tts::FileResource& file, int states, uint64_t bytes_per_pdf,
                std::vector<int32_t>* counts) {
  if (!Fits(file, states, sizeof(int32_t))) return false;
  counts->resize(states);
  uint64_t total = 0;
  for (int32_t& count : *counts) {
    if (!ReadNumber(file, &count) || count < 0) return false;
    total += count;
  }
  return Fits(file, total, bytes_per_pdf);
}

bool ReadFloats(tts::FileResource& file, float* values, int count) {
  for (int i = 0; i < count; ++i) {
    if (!ReadNumber(file, &values[i])) return false;
  }
  return true;
}

bool WriteCounts(tts::FileResource& file, int dimension, const std::vector<int>& counts) {
  bool ok = WriteInt32(dimension, file);
  for (int count : counts) ok = ok && WriteInt32(count, file);
  return ok;
}

bool PairsEqual(const Pdf& mine, const Pdf& theirs, float tolerance) {
  if (mine.size() != theirs.size()) return false;
  for (size_t d = 0; d < mine.size(); ++d) {
    if (!PdfComparator(mine[d], theirs[d], tolerance)) return false;
  }
  return true;
}

// The comparison of the nested forms; `pairs` gives a PDF's pairs.
template <typename Pdfs, typename Pairs>
bool NestedEqual(int dimension, const Pdfs& mine, int other_dimension, const Pdfs& theirs,
                 float tolerance, Pairs pairs) {
  if (dimension != other_dimension) {
    FENRA_LOG_ERROR("Vector dimensions differ: %d vs %d", dimension, other_dimension);
    return false;
  }
  if (mine.size() != theirs.size()) {
    FENRA_LOG_ERROR("Sizes (number of PDFs) differ: %d vs. %d", int(mine.size()),
                    int(theirs.size()));
    return false;
  }
  for (size_t s = 0; s < mine.size(); ++s) {
    bool equal = mine[s].size() == theirs[s].size();
    for (size_t p = 0; equal && p < mine[s].size(); ++p) {
      equal = pairs(mine[s][p], theirs[s][p]);
    }
    if (!equal) {
      FENRA_LOG_ERROR("PDFs for dimension %d differ", int(s));
      return false;
    }
  }
  return true;
}

}  // namespace

// Written as "within the tolerance", so that a NaN on either side differs rather than passes.
bool PdfComparator(const MeanVariance& mine, const MeanVariance& theirs, float tolerance) {
  if (!(std::fabs(mine.mean - theirs.mean) <= tolerance)) {
    FENRA_LOG_ERROR("PDF mismatch for means: (this %f) vs (other %f) [tolerance: %f]", mine.mean,
                    theirs.mean, tolerance);
    return false;
  }
  if (!(std::fabs(mine.variance - theirs.variance) <= tolerance)) {
    FENRA_LOG_ERROR("PDF mismatch for variances: (this %f) vs (other %f) [tolerance: %f]",
                    mine.variance, theirs.variance, tolerance);
    return false;
  }
  return true;
}

bool StandardPdfPool::Load(tts::FileResource& file, int states) {
  if (states < 0) return false;
  pdfs_.assign(states, {});
  if (durations_) {
    dimension_ = 1;
    int32_t count;
    if (!ReadNumber(file, &count) || count < 0 ||
        !Fits(file, static_cast<uint64_t>(count) * states, 8)) {
      return false;
    }
    // Without states there is no value to read, whatever the count says.
    if (states == 0) return true;
    for (auto& state : pdfs_) state.assign(count, Pdf(1));
    for (int p = 0; p < count; ++p) {
      for (auto& state : pdfs_) {
        if (!ReadUsableValue(file, false, &state[p][0].mean)) return false;
      }
      for (auto& state : pdfs_) {
        if (!ReadUsableValue(file, true, &state[p][0].variance)) return false;
      }
    }
    return true;
  }
  int32_t dimension;
  if (!ReadNumber(file, &dimension) || !DimensionInRange(dimension)) {
    FENRA_LOG_ERROR("Failed to read dimension");
    return false;
  }
  dimension_ = dimension;
  std::vector<int32_t> counts;
  if (!ReadCounts(file, states, 8 * static_cast<uint64_t>(dimension), &counts)) {
    FENRA_LOG_ERROR("Failed to read number of pdfs");
    return false;
  }
  for (int s = 0; s < states; ++s) {
    pdfs_[s].resize(counts[s]);
    for (Pdf& pdf : pdfs_[s]) {
      pdf.resize(dimension);
      for (MeanVariance& pair : pdf) {
        if (!ReadUsableValue(file, false, &pair.mean)) {
          FENRA_LOG_ERROR("Failed to read mean");
          return false;
        }
      }
      for (MeanVariance& pair : pdf) {
        if (!ReadUsableValue(file, true, &pair.variance)) {
          FENRA_LOG_ERROR("Failed to read variance");
          return false;
        }
      }
    }
  }
  return true;
}

// A failed write is reported, so that a voice is never saved short without a word.
bool StandardPdfPool::Save(tts::FileResource& file) const {
  bool ok = true;
  if (durations_) {
    // The form stores one count for every state: a state with fewer PDFs than the first would be
    // read past its end, and one with more would lose its last ones.
    const size_t count = pdfs_.empty() ? 0 : pdfs_[0].size();
    for (const auto& state : pdfs_) {
      if (state.size() != count) {
        FENRA_LOG_ERROR("Duration states have different numbers of PDFs");
        return false;
      }
    }
    ok = WriteInt32(static_cast<int32_t>(count), file);
    for (size_t p = 0; p < count; ++p) {
      for (const auto& state : pdfs_) ok = ok && WriteNumber(file, state[p][0].mean);
      for (const auto& state : pdfs_) ok = ok && WriteNumber(file, state[p][0].variance);
    }
    return ok;
  }
  std::vector<int> counts;
  for (const auto& state : pdfs_) counts.push_back(static_cast<int>(state.size()));
  ok = WriteCounts(file, dimension_, counts);
  for (const auto& state : pdfs_) {
    for (const Pdf& pdf : state) {
      for (const MeanVariance& pair : pdf) ok = ok && WriteNumber(file, pair.mean);
      for (const MeanVariance& pair : pdf) ok = ok && WriteNumber(file, pair.variance);
    }
  }
  return ok;
}

bool StandardPdfPool::Equals(const DensityStream& other, float tolerance) const {
  const auto* theirs = dynamic_cast<const StandardPdfPool*>(&other);
  if (theirs == nullptr) return false;
  return NestedEqual(dimension_, pdfs_, theirs->dimension_, theirs->pdfs_, tolerance,
                     [&](const Pdf& a, const Pdf& b) { return PairsEqual(a, b, tolerance); });
}

bool MsdPdfPool::Load(tts::FileResource& file, int states) {
  int32_t dimension;
  if (states < 0 || !ReadNumber(file, &dimension) || !DimensionInRange(dimension)) return false;
  if (gtd_ && dimension != kGtdDimension) {
    FENRA_LOG_ERROR("hmm: Expecting GTD F0 distribution");
    return false;
  }
  dimension_ = dimension;
  const uint64_t bytes_per_pdf =
      gtd_ ? 4 * (2 * dimension + 2) : 16 * static_cast<uint64_t>(dimension);
  std::vector<int32_t> counts;
  if (!ReadCounts(file, states, bytes_per_pdf, &counts)) return false;
  pdfs_.assign(states, {});
  for (int s = 0; s < states; ++s) {
    pdfs_[s].resize(counts[s]);
    for (F0Pdf& pdf : pdfs_[s]) {
      pdf.pairs.resize(dimension);
      float weights[2];
      if (gtd_) {
        for (MeanVariance& pair : pdf.pairs) {
          if (!ReadUsableValue(file, false, &pair.mean)) return false;
        }
        for (MeanVariance& pair : pdf.pairs) {
          if (!ReadUsableValue(file, true, &pair.variance)) return false;
        }
        // The unvoiced weight alone decides, as it is: a NaN one makes the PDF unvoiced. The
        // stored voiced weight is not used.
        if (!ReadFloats(file, weights, 2)) return false;
        pdf.voiced = weights[1] <= 0.5f;
        // A flexible voice decides voicing by the voiced weight against its threshold. A voiced
        // PDF gets the weight 1 that the pool's own save would give it, not 0, which would leave
        // every frame of a flexible GTD voice unvoiced; an unvoiced one keeps 0. The flexible
        // voice then says what the same voice converted to compact storage says, which keeps
        // only the flag.
        pdf.voiced_weight = pdf.voiced ? 1.0f : 0.0f;
        continue;
      }
      for (int d = 0; d < dimension; ++d) {
        if (!ReadUsableValue(file, false, &pdf.pairs[d].mean) ||
            !ReadUsableValue(file, true, &pdf.pairs[d].variance) || !ReadFloats(file, weights, 2)) {
          return false;
        }
        const float sum = weights[0] + weights[1];
        // A NaN weight fails none of these tests, as no comparison holds for it: the PDF loads
        // as unvoiced, and its NaN weight reads as unvoiced at any threshold.
        if (weights[0] < 0 || weights[1] < 0 || sum < 0.99f || sum > 1.01f) return false;
        if (d == 0) {
          pdf.voiced_weight = weights[0];
          pdf.voiced = weights[0] > 0.5f;
        }
      }
    }
  }
  return true;
}

bool MsdPdfPool::Save(tts::FileResource& file) const {
  std::vector<int> counts;
  for (const auto& state : pdfs_) counts.push_back(static_cast<int>(state.size()));
  bool ok = WriteCounts(file, dimension_, counts);
  for (const auto& state : pdfs_) {
    for (const F0Pdf& pdf : state) {
      // The weights say only which way the PDF was voiced. A GTD stream is written in its own
      // form, which is the one that its loader reads back.
      const float voiced = pdf.voiced ? 1.0f : 0.0f;
      if (gtd_) {
        for (const MeanVariance& pair : pdf.pairs) ok = ok && WriteNumber(file, pair.mean);
        for (const MeanVariance& pair : pdf.pairs) ok = ok && WriteNumber(file, pair.variance);
        ok = ok && WriteNumber(file, voiced) && WriteNumber(file, 1 - voiced);
        continue;
      }
      for (const MeanVariance& pair : pdf.pairs) {
        ok = ok && WriteNumber(file, pair.mean) && WriteNumber(file, pair.variance) &&
             WriteNumber(file, voiced) && WriteNumber(file, 1 - voiced);
      }
    }
  }
  return ok;
}

bool MsdPdfPool::Equals(const DensityStream& other, float tolerance) const {
  const auto* theirs = dynamic_cast<const MsdPdfPool*>(&other);
  if (theirs == nullptr) return false;
  return NestedEqual(dimension_, pdfs_, theirs->dimension_, theirs->pdfs_, tolerance,
                     [&](const F0Pdf& a, const F0Pdf& b) {
                       return a.voiced == b.voiced && PairsEqual(a.pairs, b.pairs, tolerance);
                     });
}

}  // namespace speech::fenra::hmm
