#include "pictor/export/jpeg/huffman.h"

#include <algorithm>
#include <numeric>

namespace pictor::jpeg {
namespace {

constexpr int kMaxAcSize = 10;
constexpr int kMaxDcSize = 11;

// Takes part with the count 1, so that no real symbol gets the forbidden code of all ones.
constexpr int kPseudoSymbol = kSymbolCount;

using CodeLengths = std::array<int, kSymbolCount + 1>;

// By length; no tree of all the symbols is deeper than this array is long. Lengths are counted as
// they come, however long: cut to some shorter length first, they would leave more codes than the
// lengths can hold, which no adjustment undoes, and the file could not be decoded.
using LengthCounts = std::array<int, kSymbolCount + 1>;

HuffmanSpec StandardDcSpec(std::array<uint8_t, kMaxCodeLength> counts) {
  std::vector<uint8_t> symbols(kMaxDcSize + 1);
  std::iota(symbols.begin(), symbols.end(), 0);
  return {counts, symbols};
}

// All symbols but the given ones have codes of 16 bits, in ascending order.
HuffmanSpec StandardAcSpec(std::array<uint8_t, kMaxCodeLength> counts,
                           std::vector<uint8_t> symbols) {
  for (int run = 0; run < 16; ++run) {
    for (int size = 1; size <= kMaxAcSize; ++size) {
      const uint8_t symbol = run << 4 | size;
      if (std::count(symbols.begin(), symbols.end(), symbol) == 0) symbols.push_back(symbol);
    }
  }
  return {counts, symbols};
}

// Huffman's algorithm. Of two subtrees of equal count, that with the lower first symbol is rarer.
// The lengths are kept whole, however long the tree grows. Cutting them at some bound before the
// limit below would give more codes of that length than the tree has room for, and the table
// would no longer be a prefix code.
CodeLengths UnlimitedCodeLengths(const SymbolCounts& counts) {
  struct Subtree {
    uint64_t count;
    std::vector<int> symbols;
  };
  const auto is_commoner = [](const Subtree& a, const Subtree& b) {
    return std::pair(a.count, a.symbols.front()) > std::pair(b.count, b.symbols.front());
  };
  std::vector<Subtree> forest;
  for (int symbol = 0; symbol < kSymbolCount; ++symbol) {
    if (counts[symbol] != 0) forest.push_back({counts[symbol], {symbol}});
  }
  std::sort(forest.begin(), forest.end(), is_commoner);
  forest.push_back({1, {kPseudoSymbol}});

  CodeLengths lengths{};
  while (forest.size() > 1) {
    const Subtree& rarest = forest.back();
    Subtree joined = std::move(forest[forest.size() - 2]);
    joined.count += rarest.count;
    joined.symbols.insert(joined.symbols.end(), rarest.symbols.begin(), rarest.symbols.end());
    for (const int symbol : joined.symbols) ++lengths[symbol];
    forest.resize(forest.size() - 2);
    const auto place = std::upper_bound(forest.begin(), forest.end(), joined, is_commoner);
    forest.insert(place, std::move(joined));
  }
  return lengths;
}

// Figure K.3 of ITU-T T.81: of two overlong siblings, one takes their parent's place, and the other
// moves beside a shorter code, which grows by a bit.
void LimitCodeLengths(LengthCounts& count) {
  for (int length = count.size() - 1; length > kMaxCodeLength; --length) {
    while (count[length] > 0) {
      int shorter = length - 2;
      while (count[shorter] == 0) --shorter;
      count[length] -= 2;
      count[length - 1] += 1;
      count[shorter + 1] += 2;
      count[shorter] -= 1;
    }
  }
}

}  // namespace

// Tables K.3 to K.6 of ITU-T T.81.
PerHuffmanTable<HuffmanSpec> StandardHuffmanSpecs() {
  PerHuffmanTable<HuffmanSpec> specs;
  specs[0][kDc] = StandardDcSpec({0, 1, 5, 1, 1, 1, 1, 1, 1});
  specs[1][kDc] = StandardDcSpec({0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1});
  specs[0][kAc] =
      StandardAcSpec({0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 125},
                     {0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13,
                      0x51, 0x61, 0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xA1, 0x08, 0x23, 0x42,
                      0xB1, 0xC1, 0x15, 0x52, 0xD1, 0xF0, 0x24, 0x33, 0x62, 0x72, 0x82});
  specs[1][kAc] = StandardAcSpec(
      {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 119},
      {0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61,
       0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xA1, 0xB1, 0xC1, 0x09, 0x23, 0x33,
       0x52, 0xF0, 0x15, 0x62, 0x72, 0xD1, 0x0A, 0x16, 0x24, 0x34, 0xE1, 0x25, 0xF1});
  return specs;
}

HuffmanSpec OptimalHuffmanSpec(const SymbolCounts& counts) {
  const CodeLengths lengths = UnlimitedCodeLengths(counts);

  HuffmanSpec spec;
  for (int symbol = 0; symbol < kSymbolCount; ++symbol) {
    if (counts[symbol] != 0) spec.symbols.push_back(symbol);
  }
  std::stable_sort(spec.symbols.begin(), spec.symbols.end(),
                   [&](uint8_t a, uint8_t b) { return lengths[a] < lengths[b]; });

  LengthCounts codes_of_length{};
  for (const uint8_t symbol : spec.symbols) ++codes_of_length[lengths[symbol]];
  ++codes_of_length[lengths[kPseudoSymbol]];
  LimitCodeLengths(codes_of_length);

  // The last code of all is the pseudo-symbol's.
  int longest = kMaxCodeLength;
  while (codes_of_length[longest] == 0) --longest;
  --codes_of_length[longest];
  std::copy_n(&codes_of_length[1], kMaxCodeLength, spec.counts.begin());
  return spec;
}

HuffmanCodes AssignCodes(const HuffmanSpec& spec) {
  HuffmanCodes codes{};
  auto symbol = spec.symbols.begin();
  uint16_t bits = 0;
  for (uint16_t length = 1; length <= kMaxCodeLength; ++length, bits <<= 1) {
    for (int i = 0; i < spec.counts[length - 1]; ++i) codes[*symbol++] = {bits++, length};
  }
  return codes;
}

}  // namespace pictor::jpeg
