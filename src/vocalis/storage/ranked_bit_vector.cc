#include "vocalis/storage/ranked_bit_vector.h"

namespace speech::fenra {
namespace {

template <typename T>
std::string_view BytesOf(const std::vector<T>& table) {
  return {reinterpret_cast<const char*>(table.data()), table.size() * sizeof(T)};
}

template <typename T>
bool WriteTable(tts::FileResource& file, const std::vector<T>& table) {
  return WriteField<uint32_t>(file, table.size()) &&
         WriteBytes(file, table.data(), BytesOf(table).size());
}

template <typename T>
bool NextTableEquals(tts::FileResource& file, const std::vector<T>& table) {
  uint32_t count;
  StoredBytes stored;
  return ReadField(file, &count) && stored.Read(file, uint64_t{count} * sizeof(T)) &&
         stored.view() == BytesOf(table);
}

}  // namespace

void RankedBitVector::Resize(uint32_t size, bool fill) {
  bits_.Resize(size, fill);
  ResetRanks();
}

void RankedBitVector::ResetRanks() {
  // Even an empty vector has one block and one word of ranks, so that its stored form matches that
  // of every other size.
  block_ranks_.assign(bits_.size() / kBlockBits + 1, 0);
  word_ranks_.assign(bits_.size() / 32 + 1, 0);
}

void RankedBitVector::BuildRanks() {
  ResetRanks();
  uint32_t rank = 0;
  for (uint32_t i = 0; i < word_ranks_.size(); ++i) {
    if (i % kBlockWords == 0) block_ranks_[i / kBlockWords] = rank;
    word_ranks_[i] = rank - block_ranks_[i / kBlockWords];
    if (i < bits_.num_words()) rank += __builtin_popcount(bits_.word(i));
  }
}

bool RankedBitVector::ReadMapped(tts::FileResource& file) {
  if (bits_.ReadMapped(file)) {
    BuildRanks();
    if (NextTableEquals(file, block_ranks_) && NextTableEquals(file, word_ranks_) &&
        SkipPaddingIfNeeded(file, word_ranks_.size())) {
      return true;
    }
  }
  *this = RankedBitVector();
  return false;
}

bool RankedBitVector::Write(tts::FileResource& file) const {
  return bits_.Write(file) && WriteTable(file, block_ranks_) && WriteTable(file, word_ranks_) &&
         WritePaddingAfter(file, word_ranks_.size());
}

uint32_t RankedBitVector::SerializedSize() const {
  return bits_.SerializedSize() + 2 * sizeof(uint32_t) + BytesOf(block_ranks_).size() +
         word_ranks_.size() + PaddingAfter(word_ranks_.size());
}

}  // namespace speech::fenra
