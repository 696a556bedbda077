// The density forms of binary and quantized voices, which load in place from a voice file in
// memory. Stored: u16 dimension D; a u16 PDF count per state; per state, PDF and dimension one
// element; zeros to a multiple of 4. The elements of the lossless form are (mean, variance)
// float pairs. Those of the quantized forms are codes, a mean level above a variance level (8
// bits: 5 and 3; 16 bits: 8 and 8), followed by the codebooks: per dimension its mean levels,
// then per dimension its variance levels, as floats. An F0 stream ends with its voicing, one bit
// per PDF over all states.
#pragma once

#include <cstdint>
#include <vector>

#include "vocalis/storage/bit_vector.h"
#include "vocalis/storage/stored_bytes.h"
#include "vocalis/synthesis/hmm/densities/density_stream.h"

namespace speech::fenra::hmm {

enum class PackedForm { kPairs, kCodes8, kCodes16 };

// Which PDFs of an F0 stream are voiced: bit offset(state) + index.
class VoicingStorage {
 public:
  void Build(const DensityStream& source);
  // `counts`: the PDFs per state. False when the bits are short or do not match the counts.
  bool Load(tts::FileResource& file, const std::vector<uint16_t>& counts);
  bool Write(tts::FileResource& file) const { return bits_.Write(file); }
  bool Get(int state, int index) const { return bits_.Get(offsets_[state] + index); }
  // Logs "Voicing differs!" when not.
  bool Equals(const VoicingStorage& other) const;

 private:
  void SetOffsets(const std::vector<uint16_t>& counts);

  std::vector<uint32_t> offsets_;
  BitVector bits_;
};

class PackedStream : public DensityStream {
 public:
  PackedStream(PackedForm form, bool f0) : form_(form), f0_(f0) {}

  int dimension() const override { return dimension_; }
  int num_states() const override { return static_cast<int>(counts_.size()); }
  int num_pdfs(int state) const override { return counts_[state]; }
  MeanVariance Pair(int state, int index, int d) const override;
  bool Voiced(int state, int index) const override { return f0_ && voicing_.Get(state, index); }
  float VoicedWeight(int state, int index) const override {
    return Voiced(state, index) ? 1.0f : 0.0f;
  }

  bool Load(tts::FileResource& file, int states) override;
  bool Save(tts::FileResource& file) const override;
  // A stream in place never equals a copy.
  bool Equals(const DensityStream& other, float tolerance) const override;

  // Packs any other stream; the quantized forms train their codebooks on its values. False,
  // after an ERROR line, when its sizes do not fit 16 bits.
  bool ConvertFrom(const DensityStream& source);

  PackedForm form() const { return form_; }
  uint32_t code(int state, int index, int d) const;

 private:
  struct Layout {
    int element_bytes;
    int mean_levels;  // Codebook sizes; 0 for pairs.
    int variance_levels;
    int variance_bits;
  };
  const Layout& layout() const;
  uint64_t element_index(int state, int index, int d) const {
    return (uint64_t{first_[state]} + index) * dimension_ + d;
  }
  uint64_t num_elements() const { return total_pdfs_ * dimension_; }
  uint32_t BlockSize() const;
  void SetCounts(std::vector<uint16_t> counts);

  PackedForm form_;
  bool f0_;
  uint16_t dimension_ = 0;
  std::vector<uint16_t> counts_;
  std::vector<uint32_t> first_;  // The PDFs of all earlier states.
  uint64_t total_pdfs_ = 0;
  StoredBytes elements_;
  StoredBytes codebook_;  // Floats: D x mean levels, then D x variance levels.
  VoicingStorage voicing_;
};

}  // namespace speech::fenra::hmm
