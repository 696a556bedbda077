// Huffman tables: the standard ones, and those built for one image.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pictor/export/jpeg/block.h"

namespace pictor::jpeg {

inline constexpr int kSymbolCount = 256;
inline constexpr int kMaxCodeLength = 16;

// An AC symbol is (run of zeros << 4 | size), or one of these two.
inline constexpr uint8_t kEndOfBlock = 0x00;
inline constexpr uint8_t kSixteenZeros = 0xF0;

// There is a table of each class for luma and for chroma: [TableOf(component)][class].
enum TableClass { kDc, kAc };
template <typename T>
using PerHuffmanTable = std::array<std::array<T, 2>, kTableCount>;

// A table as the file holds it.
struct HuffmanSpec {
  std::array<uint8_t, kMaxCodeLength> counts;  // Of the codes of length 1, 2, ...
  std::vector<uint8_t> symbols;                // In the order of their codes.
};

struct HuffmanCode {
  uint16_t bits;
  uint16_t length;
};

using SymbolCounts = std::array<uint32_t, kSymbolCount>;
using HuffmanCodes = std::array<HuffmanCode, kSymbolCount>;

PerHuffmanTable<HuffmanSpec> StandardHuffmanSpecs();

// The shortest coding of the counted symbols, of which there must be at least one.
HuffmanSpec OptimalHuffmanSpec(const SymbolCounts& counts);

HuffmanCodes AssignCodes(const HuffmanSpec& spec);

}  // namespace pictor::jpeg
