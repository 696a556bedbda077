// Writes a ShrunkArray. Most callers want ShrunkArray::Build; the builder adds control over the
// effort spent and can append to words that hold something else already.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "vocalis/storage/packed/encoding_plan.h"
#include "vocalis/storage/packed/shrunk_array.h"

namespace speech {

class ShrunkArray::Builder {
 public:
  // `complexity` 1 gives every value the same width, 2 also tries a dictionary and four widths, and
  // 3 also tries tables of frequent values. Any other complexity is fatal. The array's positions
  // count from the first word of `out`, which is where a reader must be pointed.
  template <typename T>
  Builder(const T* values, int64_t count, int complexity, Header* header,
          std::vector<uint64_t>* out)
      : Builder(count, complexity, header, out) {
    values_.assign(values, values + count);
  }

  // Appends the words and fills in the header. Call it once.
  void Run();

 private:
  struct Code {
    int profile;
    uint32_t raw;
  };

  Builder(int64_t count, int complexity, Header* header, std::vector<uint64_t>* out);

  void Plan();
  void WriteTables();
  void WriteSublex(size_t first_rank);
  void WriteDirectory();
  void WritePayload();
  Code Encode(uint32_t value) const;
  void Put(uint64_t value, int width);

  const int64_t positions_;
  const int complexity_;
  Header* const header_;
  std::vector<uint64_t>* const out_;
  std::vector<uint32_t> values_;

  shrunk_array::ValueCensus census_;
  shrunk_array::EncodingPlan plan_;
  std::unordered_map<uint32_t, Code> table_codes_;

  uint64_t bit_buffer_ = 0;
  int bits_buffered_ = 0;
};

}  // namespace speech
