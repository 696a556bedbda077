// The Gaussian densities of one stream of an HMM voice: per HMM state a list of PDFs, each a
// (mean, variance) pair per dimension. The forms differ in storage (nested vectors, flat pairs
// that load in place, or codes into per-dimension codebooks) but are read the same way. The F0
// stream also says which PDFs are voiced.
#pragma once

#include <cstdint>
#include <vector>

#include "vocalis/framework/file/file_resource.h"

namespace speech::fenra::hmm {

// The most values that one PDF holds: what the packed forms can count.
constexpr int kMaxDensityDimension = 65535;

struct MeanVariance {
  float mean = 0;
  float variance = 0;
};
using Pdf = std::vector<MeanVariance>;

// 1 / x, guarded: 0 for |x| >= 1e19 (no weight), +-1e37 for |x| <= 1e-19 (all weight).
inline float SafeReciprocal(float x) {
  constexpr float kHuge = 1.0e19f;
  constexpr float kTiny = 1.0e-19f;
  constexpr float kInfinite = 1.0e37f;
  if (x >= kHuge || x <= -kHuge) return 0;
  if (x >= 0 && x <= kTiny) return kInfinite;
  if (x < 0 && x >= -kTiny) return -kInfinite;
  return 1 / x;
}

// Whether the two pairs agree within `tolerance`; logs the first difference.
bool PdfComparator(const MeanVariance& mine, const MeanVariance& theirs, float tolerance);

class DensityStream {
 public:
  virtual ~DensityStream() = default;

  virtual int dimension() const = 0;
  virtual int num_states() const = 0;
  virtual int num_pdfs(int state) const = 0;

  // Dimension d of PDF `index` of `state`; all three must be in range.
  virtual MeanVariance Pair(int state, int index, int d) const = 0;
  void CopyPdf(int state, int index, Pdf* pdf) const {
    pdf->resize(dimension());
    for (int d = 0; d < dimension(); ++d) (*pdf)[d] = Pair(state, index, d);
  }
  bool Contains(int state, int index) const {
    return state >= 0 && state < num_states() && index >= 0 && index < num_pdfs(state);
  }

  // F0 streams only: the voicing of a PDF, and its weight of being voiced (0 or 1 where only the
  // flag is stored).
  virtual bool Voiced(int state, int index) const { return true; }
  virtual float VoicedWeight(int state, int index) const { return 1; }

  // Reads `states` states at the file's position. A form that loads in place needs the file in
  // memory to outlive it. False on a short file, or sizes that the file cannot hold.
  virtual bool Load(tts::FileResource& file, int states) = 0;
  virtual bool Save(tts::FileResource& file) const = 0;

  // Same form, shape and values within `tolerance`; logs the first difference.
  virtual bool Equals(const DensityStream& other, float tolerance) const = 0;
};

}  // namespace speech::fenra::hmm
