// Quantisation: from a block's coefficients to the symbols that the entropy coder writes.
#pragma once

#include <array>
#include <cstdint>

#include "pictor/export/jpeg/block.h"

namespace pictor::jpeg {

inline constexpr int kMinStep = 1;
inline constexpr int kMaxStep = 255;

// One step for each position of a block.
using QuantSteps = std::array<uint8_t, kBlockSize>;

// The JPEG standard's table 0 (luma) or 1 (chroma), scaled to a quality of 0 to 100.
QuantSteps StepsForQuality(int table, int quality);

// A number as it is coded: how many bits follow its Huffman code, and those bits.
struct CodedValue {
  uint16_t size : 4;
  uint16_t bits : 12;
};

// A coefficient other than the first that is not zero.
struct AcItem {
  uint16_t run;  // The zeros before it, which may be more than one code can skip.
  CodedValue value;
};

// A quantised block, less its items.
struct BlockRecord {
  uint8_t table;
  uint8_t item_count;
  bool ends_in_zeros;
  CodedValue dc_difference;
};

// Quantises the blocks of one component, in coding order.
class Quantizer {
 public:
  Quantizer(int table, const QuantSteps& steps);

  // Writes up to 63 items.
  BlockRecord Quantize(const Block& coefficients, AcItem* items);

 private:
  const int table_;
  // level = (magnitude + bias) * reciprocal / 2^20, for coefficients that are 16 times too large.
  std::array<uint16_t, kBlockSize> bias_;
  std::array<uint16_t, kBlockSize> reciprocal_;
  int previous_dc_ = 0;
};

}  // namespace pictor::jpeg
