// The density forms of binary and quantized voices, which load in place from a voice file in
// memory. Stored: u16 dimension D; a u16 PDF count per state; per state, PDF and dimension one
// element; zeros to a multiple of 4. The elements of the lossless form are (mean, variance)
// float pairs. Those of the quantized forms are codes, a mean level above a variance level (8
// bits: 5 and 3; 16 bits: 8 and 8), followed by the codebooks: per dimension its mean levels,
// then per dimension its variance levels, as floats. An F0 stream ends with its voicing, one bit
// per PDF over all states.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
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
  uint32_t SerializedSize() const { return bits_.SerializedSize(); }
  // Logs "Voicing differs!" when not.
  bool Equals(const VoicingStorage& other) const;

 private:
  friend bool VoicingBit(const VoicingStorage& voicing, int state, int index);
  void SetOffsets(const std::vector<uint16_t>& counts);

  // 32 bits, as the PDFs of all states together may pass 65535 while each state's count fits
  // 16 bits: a 16-bit offset would wrap there and read another PDF's bit.
  std::vector<uint32_t> offsets_;
  BitVector bits_;
};

// Whether PDF `index` of `state` is voiced.
inline bool VoicingBit(const VoicingStorage& voicing, int state, int index) {
  return voicing.bits_.Get(voicing.offsets_[state] + index);
}

// What the packed forms share; PdfPairStorage and QuantizedPdfPool below are its forms.
class PackedStream : public DensityStream {
 public:
  int dimension() const override { return dimension_; }
  int num_states() const override { return static_cast<int>(counts_.size()); }
  int num_pdfs(int state) const override { return counts_[state]; }
  MeanVariance Pair(int state, int index, int d) const override;
  bool Voiced(int state, int index) const override {
    return f0_ && VoicingBit(voicing_, state, index);
  }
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

 protected:
  PackedStream(PackedForm form, bool f0) : form_(form), f0_(f0) {}
  // The bytes of the header and the elements, before the padding.
  uint32_t BlockSize() const;
  bool f0() const { return f0_; }
  const VoicingStorage& voicing() const { return voicing_; }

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

// The lossless form of binary voices: a (mean, variance) float pair per dimension.
class PdfPairStorage final : public PackedStream {
 public:
  explicit PdfPairStorage(bool f0) : PackedStream(PackedForm::kPairs, f0) {}
  // The bytes that Save writes: the block, its padding and, for an F0 stream, the voicing.
  uint32_t Size() const;
};

// The quantized forms: codes of 8 bits (T = uint8_t) or 16 bits (uint16_t) into the codebooks.
template <typename T>
class QuantizedPdfPool final : public PackedStream {
  static_assert(std::is_same_v<T, uint8_t> || std::is_same_v<T, uint16_t>);

 public:
  explicit QuantizedPdfPool(bool f0)
      : PackedStream(sizeof(T) == 1 ? PackedForm::kCodes8 : PackedForm::kCodes16, f0) {}
};

std::unique_ptr<PackedStream> MakePackedStream(PackedForm form, bool f0);

}  // namespace speech::fenra::hmm
