#include "vocalis/synthesis/hmm/densities/packed_stream.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/hmm/densities/scalar_quantizer.h"
#include "vocalis/synthesis/hmm/densities/stored_numbers.h"

namespace speech::fenra::hmm {
namespace {

constexpr int kTrainingIterations = 100;
constexpr float kTrainingThreshold = 1e-6f;

bool ReadBlock(tts::FileResource& file, uint64_t size, StoredBytes* bytes) {
  return size <= std::numeric_limits<uint32_t>::max() && bytes->Read(file, size);
}

// What a run of stored floats holds.
enum class Floats { kPairs, kMeans, kVariances };

// Whether the floats of `bytes` are all usable as what they hold.
bool UsableFloats(std::string_view bytes, Floats kind) {
  for (size_t i = 0; i < bytes.size() / sizeof(float); ++i) {
    const bool variance = kind == Floats::kVariances || (kind == Floats::kPairs && i % 2 == 1);
    if (!UsableValue(NumberAt<float>(bytes, i), variance)) return false;
  }
  return true;
}

}  // namespace

void VoicingStorage::SetOffsets(const std::vector<uint16_t>& counts) {
  offsets_.assign(counts.size(), 0);
  for (size_t s = 1; s < counts.size(); ++s) offsets_[s] = offsets_[s - 1] + counts[s - 1];
}

void VoicingStorage::Build(const DensityStream& source) {
  std::vector<uint16_t> counts;
  uint32_t total = 0;
  for (int s = 0; s < source.num_states(); ++s) {
    counts.push_back(static_cast<uint16_t>(source.num_pdfs(s)));
    total += source.num_pdfs(s);
  }
  SetOffsets(counts);
  bits_ = BitVector(total, false);
  for (int s = 0; s < source.num_states(); ++s) {
    for (int p = 0; p < source.num_pdfs(s); ++p) {
      if (source.Voiced(s, p)) bits_.Set(offsets_[s] + p);
    }
  }
}

bool VoicingStorage::Load(tts::FileResource& file, const std::vector<uint16_t>& counts) {
  SetOffsets(counts);
  uint64_t total = 0;
  for (uint16_t count : counts) total += count;
  const bool read = file.is_memory() ? bits_.ReadMapped(file) : bits_.Read(file);
  return read && bits_.size() == total;
}

bool VoicingStorage::Equals(const VoicingStorage& other) const {
  if (bits_.num_words() != other.bits_.num_words() || bits_.size() != other.bits_.size() ||
      !(bits_ == other.bits_ || [&] {
        for (uint32_t i = 0; i < bits_.num_words(); ++i) {
          if (bits_.word(i) != other.bits_.word(i)) return false;
        }
        return true;
      }())) {
    FENRA_LOG_ERROR("Voicing differs!");
    return false;
  }
  return true;
}

const PackedStream::Layout& PackedStream::layout() const {
  static constexpr Layout kPairs = {8, 0, 0, 0};
  static constexpr Layout kCodes8 = {1, 32, 8, 3};
  static constexpr Layout kCodes16 = {2, 256, 256, 8};
  switch (form_) {
    case PackedForm::kCodes8:
      return kCodes8;
    case PackedForm::kCodes16:
      return kCodes16;
    case PackedForm::kPairs:
      break;
  }
  return kPairs;
}

uint32_t PackedStream::code(int state, int index, int d) const {
  const uint64_t i = element_index(state, index, d);
  return form_ == PackedForm::kCodes8 ? static_cast<uint8_t>(elements_.view()[i])
                                      : NumberAt<uint16_t>(elements_.view(), i);
}

MeanVariance PackedStream::Pair(int state, int index, int d) const {
  if (form_ == PackedForm::kPairs) {
    const uint64_t i = element_index(state, index, d);
    return {NumberAt<float>(elements_.view(), 2 * i), NumberAt<float>(elements_.view(), 2 * i + 1)};
  }
  const Layout& l = layout();
  const uint32_t c = code(state, index, d);
  const uint32_t mean_level = c >> l.variance_bits;
  const uint32_t variance_level = c & ((1u << l.variance_bits) - 1);
  const std::string_view book = codebook_.view();
  return {
      NumberAt<float>(book, d * l.mean_levels + mean_level),
      NumberAt<float>(book, dimension_ * l.mean_levels + d * l.variance_levels + variance_level)};
}

void PackedStream::SetCounts(std::vector<uint16_t> counts) {
  counts_ = std::move(counts);
  first_.assign(counts_.size(), 0);
  total_pdfs_ = 0;
  for (size_t s = 0; s < counts_.size(); ++s) {
    first_[s] = static_cast<uint32_t>(total_pdfs_);
    total_pdfs_ += counts_[s];
  }
}

uint32_t PackedStream::BlockSize() const {
  return static_cast<uint32_t>(2 + 2 * counts_.size() + num_elements() * layout().element_bytes);
}

bool PackedStream::Load(tts::FileResource& file, int states) {
  const Layout& l = layout();
  // A pool of no values per density is refused, as the flexible pools refuse one: the durations
  // and every reader of a density take its first value, which such a pool does not store, so
  // the read would run past the block.
  if (states < 0 || !ReadNumber(file, &dimension_) || dimension_ == 0 || !Fits(file, states, 2)) {
    return false;
  }
  std::vector<uint16_t> counts(states);
  for (uint16_t& count : counts) {
    if (!ReadNumber(file, &count)) return false;
  }
  SetCounts(std::move(counts));
  if (!Fits(file, num_elements(), l.element_bytes) ||
      !ReadBlock(file, num_elements() * l.element_bytes, &elements_) ||
      !SkipPaddingIfNeeded(file, BlockSize())) {
    return false;
  }
  if (l.mean_levels == 0) {
    if (!UsableFloats(elements_.view(), Floats::kPairs)) return false;
  } else {
    const uint64_t means = uint64_t{dimension_} * l.mean_levels;
    if (!ReadBlock(file, 4 * (means + uint64_t{dimension_} * l.variance_levels), &codebook_) ||
        !UsableFloats(codebook_.view().substr(0, 4 * means), Floats::kMeans) ||
        !UsableFloats(codebook_.view().substr(4 * means), Floats::kVariances)) {
      return false;
    }
  }
  return !f0_ || voicing_.Load(file, counts_);
}

bool PackedStream::Save(tts::FileResource& file) const {
  bool ok = WriteInt16(dimension_, file);
  for (uint16_t count : counts_) ok = ok && WriteInt16(count, file);
  ok = ok && WriteBytes(file, elements_.view().data(), elements_.view().size()) &&
       WritePadding4(file, BlockSize());
  if (layout().mean_levels > 0) {
    ok = ok && WriteBytes(file, codebook_.view().data(), codebook_.view().size());
    const int encoded = int(BlockSize() + PaddingAfter(BlockSize()) + codebook_.view().size());
    FENRA_LOG_INFO("[pdf pool]\tEncoded in %d bytes.", encoded);
    if (f0_) {
      FENRA_LOG_INFO("[pdf pool]\t(F0 pdf) Encoded in %d bytes (voicing and regular pool).",
                     encoded);
    }
  }
  return ok && (!f0_ || voicing_.Write(file));
}

bool PackedStream::Equals(const DensityStream& other, float tolerance) const {
  const auto* theirs = dynamic_cast<const PackedStream*>(&other);
  if (theirs == nullptr || theirs->form_ != form_) return false;
  if (elements_.borrowed() != theirs->elements_.borrowed()) {
    FENRA_LOG_ERROR("Memory owner mismatch!");
    return false;
  }
  if (dimension_ != theirs->dimension_) {
    FENRA_LOG_ERROR("Dimensions mismatch: (this %d) vs (other %d)", dimension_, theirs->dimension_);
    return false;
  }
  if (counts_.size() != theirs->counts_.size()) {
    FENRA_LOG_ERROR("Number of states mismatch: (this %d) vs (other %d)", num_states(),
                    theirs->num_states());
    return false;
  }
  for (int s = 0; s < num_states(); ++s) {
    if (counts_[s] != theirs->counts_[s]) {
      FENRA_LOG_ERROR("Number of PDFs for state %d mismatch: (this %d) vs (other %d)", s,
                      counts_[s], theirs->counts_[s]);
      return false;
    }
    for (int p = 0; p < counts_[s]; ++p) {
      for (int d = 0; d < dimension_; ++d) {
        if (form_ != PackedForm::kPairs) {
          if (code(s, p, d) != theirs->code(s, p, d)) return false;
        } else if (!PdfComparator(Pair(s, p, d), theirs->Pair(s, p, d), tolerance)) {
          return false;
        }
      }
    }
  }
  const std::string_view mine = codebook_.view();
  const std::string_view other_book = theirs->codebook_.view();
  for (size_t i = 0; i < mine.size() / 4; ++i) {
    const float a = NumberAt<float>(mine, i);
    const float b = NumberAt<float>(other_book, i);
    if (!(std::fabs(a - b) <= tolerance)) {
      FENRA_LOG_ERROR(
          "Quantized PDF codebook (id %d) mismatch: (this %f) vs (other %f) [tolerance: %f]",
          int(i), a, b, tolerance);
      return false;
    }
  }
  return !f0_ || voicing_.Equals(theirs->voicing_);
}

bool PackedStream::ConvertFrom(const DensityStream& source) {
  constexpr int kMax = std::numeric_limits<uint16_t>::max();
  if (source.dimension() > kMax || source.num_states() > kMax) {
    FENRA_LOG_ERROR("A stream of %d dimensions and %d states is too large to pack",
                    source.dimension(), source.num_states());
    return false;
  }
  std::vector<uint16_t> counts;
  for (int s = 0; s < source.num_states(); ++s) {
    if (source.num_pdfs(s) > kMax) {
      FENRA_LOG_ERROR("State %d has too many PDFs to pack", s);
      return false;
    }
    counts.push_back(static_cast<uint16_t>(source.num_pdfs(s)));
  }
  dimension_ = static_cast<uint16_t>(source.dimension());
  SetCounts(std::move(counts));
  const Layout& l = layout();
  std::vector<char> elements(num_elements() * l.element_bytes);
  if (form_ == PackedForm::kPairs) {
    for (int s = 0; s < num_states(); ++s) {
      for (int p = 0; p < counts_[s]; ++p) {
        for (int d = 0; d < dimension_; ++d) {
          const MeanVariance pair = source.Pair(s, p, d);
          char* at = elements.data() + 8 * element_index(s, p, d);
          base::StoreLittleEndian(pair.mean, at);
          base::StoreLittleEndian(pair.variance, at + 4);
        }
      }
    }
  } else {
    FENRA_LOG_INFO("[quantization]>>> preparing PDFs ...");
    FENRA_LOG_INFO("\t %d states, %d components ...", num_states(), int(dimension_));
    FENRA_LOG_INFO("\t total: %d means and variances for each dimension ...", int(total_pdfs_));
    FenraLogInfo("\t codebook sizes: mean: %d, var: %d", l.mean_levels, l.variance_levels);
    if (total_pdfs_ < static_cast<uint64_t>(l.mean_levels)) {
      FENRA_LOG_WARNING("means: Too many clusters (%d) for the dataset of size %d", l.mean_levels,
                        int(total_pdfs_));
    }
    if (total_pdfs_ < static_cast<uint64_t>(l.variance_levels)) {
      FENRA_LOG_WARNING("vars: Too many clusters (%d) for the dataset of size %d",
                        l.variance_levels, int(total_pdfs_));
    }
    std::vector<char> book(4 * size_t{dimension_} * (l.mean_levels + l.variance_levels));
    for (int d = 0; d < dimension_; ++d) {
      std::vector<float> means, variances;
      for (int s = 0; s < num_states(); ++s) {
        for (int p = 0; p < counts_[s]; ++p) {
          means.push_back(source.Pair(s, p, d).mean);
          variances.push_back(source.Pair(s, p, d).variance);
        }
      }
      std::vector<float> mean_book, variance_book;
      ScalarQuantizer::Train(means, l.mean_levels, kTrainingIterations, kTrainingThreshold,
                             &mean_book, false);
      ScalarQuantizer::Train(variances, l.variance_levels, kTrainingIterations, kTrainingThreshold,
                             &variance_book, false);
      for (int k = 0; k < l.mean_levels; ++k) {
        base::StoreLittleEndian(mean_book[k], book.data() + 4 * (d * l.mean_levels + k));
      }
      for (int k = 0; k < l.variance_levels; ++k) {
        base::StoreLittleEndian(variance_book[k], book.data() + 4 * (dimension_ * l.mean_levels +
                                                                     d * l.variance_levels + k));
      }
      for (int s = 0; s < num_states(); ++s) {
        for (int p = 0; p < counts_[s]; ++p) {
          const MeanVariance pair = source.Pair(s, p, d);
          const uint32_t c = ScalarQuantizer::Nearest(mean_book, pair.mean) << l.variance_bits |
                             ScalarQuantizer::Nearest(variance_book, pair.variance);
          const uint64_t i = element_index(s, p, d);
          if (form_ == PackedForm::kCodes8) {
            elements[i] = static_cast<char>(c);
          } else {
            base::StoreLittleEndian(static_cast<uint16_t>(c), elements.data() + 2 * i);
          }
        }
      }
    }
    codebook_ = StoredBytes(book.data(), book.size());
  }
  elements_ = StoredBytes(elements.data(), elements.size());
  if (f0_) voicing_.Build(source);
  return true;
}

uint32_t PdfPairStorage::Size() const {
  return BlockSize() + PaddingAfter(BlockSize()) + (f0() ? voicing().SerializedSize() : 0);
}

std::unique_ptr<PackedStream> MakePackedStream(PackedForm form, bool f0) {
  switch (form) {
    case PackedForm::kCodes8:
      return std::make_unique<QuantizedPdfPool<uint8_t>>(f0);
    case PackedForm::kCodes16:
      return std::make_unique<QuantizedPdfPool<uint16_t>>(f0);
    default:
      return std::make_unique<PdfPairStorage>(f0);
  }
}

}  // namespace speech::fenra::hmm
