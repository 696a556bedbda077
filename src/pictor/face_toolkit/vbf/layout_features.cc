#include "pictor/face_toolkit/vbf/layout_features.h"

#include <algorithm>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ert/error.h"
#include "pictor/face_toolkit/vbf/bit_image.h"

namespace pictor {
namespace {

// ---- stream shapes

// The rows below which a block of `rows` rows still lies inside a window `height` rows high.
uint32_t blockMask(int32_t height, int32_t rows) {
  const int32_t n = height - (rows - 1);
  return n <= 0 ? 0 : n >= 32 ? ~0u : (1u << n) - 1;
}

const uint32_t* words(const ebs_IntArr& array) {
  return reinterpret_cast<const uint32_t*>(array.data());
}

// Column positions of blocks `cols` wide (none for a window narrower than the block).
int32_t positionsOf(int32_t width, int32_t cols) { return width >= cols ? width - (cols - 1) : 0; }
int32_t pairs(int32_t width) { return positionsOf(width, 2); }
int32_t triples(int32_t width) { return positionsOf(width, 3); }
int32_t quads(int32_t width) { return positionsOf(width, 4); }
int32_t groups(int32_t width) { return width >> 2; }
int32_t tiles(int32_t width) { return width >> 3; }

// The three int32 size labels of most classes, and the shorter ones of the dense ones.
enum class Labels { kWide, kNarrow };

template <class Self>
void sizeFields(ebs_Schema<Self>& s, Labels labels) {
  if (labels == Labels::kWide) {
    s.field("patch width =     ", &Self::patchWidthE);
    s.field("patch height =    ", &Self::patchHeightE);
  } else {
    s.field("patch width =  ", &Self::patchWidthE);
    s.field("patch height = ", &Self::patchHeightE);
  }
}

// A field stored as int16.
template <class Self>
void shortField(ebs_Schema<Self>& s, const char* label, int32_t vbf_LayoutFeature::*member) {
  s.custom(
      label,
      [member](const Self& self, esm_OutStream& out) { out << static_cast<int16_t>(self.*member); },
      [member](Self& self, esm_InStream& in) { self.*member = in.value<int16_t>(); });
  s.copied(member);
}

// Checks what every class shares, then that `array` holds `perPosition` values per position.
template <class Self>
void checkLayout(const Self& self, const char* array, const ebs_Object& values, int32_t size,
                 int64_t positions, int64_t perPosition) {
  vbf_checkPatch(Self::staticClassId().name(), self.patchWidthE, self.patchHeightE);
  vbf_checkCount(Self::staticClassId().name(), array, size, positions * perPosition);
}

template <class Self>
void describeData(ebs_Schema<Self>& s, Labels labels, int32_t (*positions)(int32_t),
                  int32_t perPosition) {
  s.version(100);
  sizeFields(s, labels);
  s.field("data arr =        ", &Self::dataE);
  s.field("activity factor = ", &Self::activityFactorE);
  s.afterRead([positions, perPosition](Self& self) {
    checkLayout(self, "data arr", self.dataE, self.dataE.size(), positions(self.patchWidthE),
                perPosition);
  });
}

// The I04 classes: data words and 16 table entries per nibble and position.
template <class Self>
void checkTable(const Self& self, int64_t positions, int32_t nibbles) {
  vbf_checkCount(Self::staticClassId().name(), "table", self.tableE.size(),
                 positions * 16 * nibbles);
}

// ---- match words

uint32_t nibbleCounts(uint32_t x) {
  x -= (x >> 1) & 0x55555555u;
  return (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
}

// Bit y is 1 where each cell of the 2 x 2 block at row y differs from its reference.
uint32_t exact2x2(const uint32_t* c, const uint32_t* r, uint32_t mask) {
  return (c[0] ^ r[0]) & ((c[0] >> 1) ^ r[1]) & (c[1] ^ r[2]) & ((c[1] >> 1) ^ r[3]) & mask;
}

// The mismatch flags of `cols` x `rows` blocks: the number of differing cells of the block at row y
// plus the threshold of row y reaches half the lane (8 in 4-bit lanes for 2 x 4 blocks, 16 in
// 8-bit lanes otherwise). Reference words run column by column, then four threshold words follow,
// one per row class y mod 4 with the threshold of row y in nibble y >> 2.
uint32_t blockFlags(const uint32_t* c, const uint32_t* r, int32_t cols, int32_t rows,
                    int32_t height) {
  const uint32_t mask = blockMask(height, rows);
  uint32_t cells[16];
  for (int32_t i = 0; i < cols; ++i) {
    for (int32_t k = 0; k < rows; ++k) cells[i * rows + k] = ((c[i] >> k) ^ r[i * rows + k]) & mask;
  }
  const int32_t n = cols * rows;
  const uint32_t* thresholds = r + n;
  uint32_t flags = 0;
  if (n == 8) {
    for (int32_t q = 0; q < 4; ++q) {
      uint32_t sum = thresholds[q];
      for (int32_t j = 0; j < n; ++j) sum += (cells[j] >> q) & 0x11111111u;
      flags |= ((sum >> 3) & 0x11111111u) << q;
    }
    return flags;
  }
  for (int32_t q = 0; q < 4; ++q) {
    uint32_t low = thresholds[q] & 0x0F0F0F0Fu;
    uint32_t high = (thresholds[q] >> 4) & 0x0F0F0F0Fu;
    for (int32_t j = 0; j < n; ++j) {
      low += (cells[j] >> q) & 0x01010101u;
      high += (cells[j] >> (q + 4)) & 0x01010101u;
    }
    flags |= ((low >> 4) & 0x01010101u) << q;
    flags |= ((high >> 4) & 0x01010101u) << (q + 4);
  }
  return flags;
}

uint32_t match2x4(const uint32_t* c, const uint32_t* r, int32_t height) {
  return ~blockFlags(c, r, 2, 4, height) & 0x1FFFFFFFu;
}

// Tile of 8 columns: bit 4j + p says that the 2 x 4 block of column pair p and rows 4j ... 4j + 3
// has fewer than 8 differences with the pair's two references, less its threshold nibble j.
// `triple` gives the words of pair p: reference, reference, threshold.
uint32_t tileMatch(const uint32_t* c, const uint32_t* data) {
  uint32_t match = 0;
  for (int32_t p = 0; p < 4; ++p, data += 3) {
    const uint32_t sum =
        nibbleCounts(c[2 * p] ^ data[0]) + nibbleCounts(c[2 * p + 1] ^ data[1]) + data[2];
    match |= (~(sum >> 3) & 0x11111111u) << p;
  }
  return match;
}

// 2 x 2 reductions of two neighbouring columns: bit 2r for rows 2r and 2r + 1.
enum class Reduction { kAll, kRow, kAny, kTwo };

uint32_t reduce(uint32_t a, uint32_t b, Reduction reduction) {
  const uint32_t a0 = a & 0x55555555u, a1 = (a >> 1) & 0x55555555u;
  const uint32_t b0 = b & 0x55555555u, b1 = (b >> 1) & 0x55555555u;
  switch (reduction) {
    case Reduction::kAll:
      return a0 & a1 & b0 & b1;
    case Reduction::kRow:
      return (a0 & b0) | (a1 & b1);
    case Reduction::kAny:
      return a0 | a1 | b0 | b1;
    case Reduction::kTwo:
      return (a0 & a1) | (b0 & b1) | ((a0 | a1) & (b0 | b1));
  }
  return 0;
}

// Compact 4 x 4 majority blocks of packed word w: the block b = 4w + i covers columns
// xOff + 4b ... + 3 (wrapping at the width) and the row group j rows yOff + 4j ... + 3; it is set
// with at least 8 of its 16 bits, at bit 4j + 3 - i.
uint32_t packed4x4(const uint32_t* c, int32_t width, int32_t xOff, int32_t yOff, int32_t w) {
  uint32_t packed = 0;
  for (int32_t i = 0; i < 4; ++i) {
    const int32_t b = 4 * w + i;
    uint32_t even = 0x78787878u;  // byte lanes: 120 + count reaches 128 at a count of 8
    uint32_t odd = 0x78787878u;
    for (int32_t k = 0; k < 4; ++k) {
      const uint32_t counts =
          nibbleCounts(vbf_shiftDown(c[(xOff + 4 * b + k) % width], static_cast<uint32_t>(yOff)));
      even += counts & 0x0F0F0F0Fu;
      odd += (counts >> 4) & 0x0F0F0F0Fu;
    }
    const uint32_t set = ((even >> 7) & 0x01010101u) | (((odd >> 7) & 0x01010101u) << 4);
    packed |= set << (3 - i);
  }
  return packed;
}

// Compact 6 x 6 majority blocks: block k covers columns xOff + 6k ... + 5 (wrapping) and row group
// j rows yOff + 6j ... + 5, j < 5; set when its ones plus 13, 14, 13, 14, 13 reach 32, at bit
// 6j + 5 - k.
uint32_t packed6x6(const uint32_t* c, int32_t width, int32_t xOff, int32_t yOff) {
  static constexpr int32_t kBias[5] = {13, 14, 13, 14, 13};
  uint32_t packed = 0;
  for (int32_t k = 0; k < width / 6; ++k) {
    int32_t counts[5] = {};
    for (int32_t i = 0; i < 6; ++i) {
      const uint32_t column =
          vbf_shiftDown(c[(xOff + 6 * k + i) % width], static_cast<uint32_t>(yOff));
      for (int32_t j = 0; j < 5; ++j) counts[j] += vbf_popcount((column >> (6 * j)) & 0x3Fu);
    }
    for (int32_t j = 0; j < 5; ++j) {
      if (counts[j] + kBias[j] >= 32) packed |= 1u << (6 * j + 5 - k);
    }
  }
  return packed;
}

// ---- weightings

uint32_t planes4(uint32_t m, const uint32_t* p) {
  return 8 * vbf_popcount(m & p[0]) + 4 * vbf_popcount(m & p[1]) + 2 * vbf_popcount(m & p[2]) +
         vbf_popcount(m & p[3]);
}

uint32_t planes6(uint32_t m, const uint32_t* p) {
  return 32 * vbf_popcount(m & p[0]) + 16 * vbf_popcount(m & p[1]) + 8 * vbf_popcount(m & p[2]) +
         4 * vbf_popcount(m & p[3]) + 2 * vbf_popcount(m & p[4]) + vbf_popcount(m & p[5]);
}

uint32_t table4(uint32_t m, const int16_t* table, int32_t nibbles) {
  uint32_t sum = 0;
  for (int32_t j = 0; j < nibbles; ++j) {
    sum += static_cast<uint32_t>(int32_t{table[16 * j + ((m >> (4 * j)) & 0xF)]});
  }
  return sum;
}

// The sum of the row weights of the flagged rows below `rows`.
uint32_t rowWeights(uint32_t flags, const int16_t* weights, int32_t rows) {
  uint32_t sum = 0;
  for (int32_t y = 0; y < rows; ++y) {
    if ((flags >> y) & 1) sum += static_cast<uint32_t>(int32_t{weights[y]});
  }
  return sum;
}

float unsignedScore(uint32_t score, float factor) { return static_cast<float>(score) * factor; }
float signedScore(uint32_t score, float factor) {
  return static_cast<float>(static_cast<int32_t>(score)) * factor;
}

// ---- shared evaluations

float tiled1x1(const vbf_LayoutFeature& f, const uint32_t* c, bool masked) {
  const uint32_t* d = words(f.dataE);
  uint32_t score = 0;
  for (int32_t i = 0; i < 4 * groups(f.patchWidthE); ++i) {
    const uint32_t m = c[i] ^ *d++;
    score += vbf_popcount(masked ? m & *d++ : m);
  }
  return unsignedScore(score, f.activityFactorE);
}

float reduced2x2(const vbf_LayoutFeature& f, const uint32_t* c, Reduction reduction) {
  const uint32_t* d = words(f.dataE);
  uint32_t score = 0;
  for (int32_t g = 0; g < groups(f.patchWidthE); ++g, c += 4, d += 2) {
    const uint32_t word = reduce(c[0], c[1], reduction) | (reduce(c[2], c[3], reduction) << 1);
    score += vbf_popcount((word ^ d[0]) & d[1]);
  }
  return unsignedScore(score, f.activityFactorE);
}

// Dense blocks weighed by planes: `cols` x `rows` blocks over `positions` column positions, each
// with its references, thresholds and `planes` plane words.
float densePlanes(const vbf_LayoutFeature& f, const uint32_t* c, int32_t cols, int32_t rows,
                  int32_t positions, int32_t planes, int32_t layers) {
  const uint32_t* d = words(f.dataE);
  const int32_t references = cols * rows;
  uint32_t score = 0;
  for (int32_t layer = 0; layer < layers; ++layer) {
    for (int32_t i = 0; i < positions; ++i, d += references + 4 + planes) {
      uint32_t m = ~blockFlags(c + i, d, cols, rows, f.patchHeightE);
      if (references == 8) m &= 0x1FFFFFFFu;
      const uint32_t* p = d + references + 4;
      score += planes == 4 ? planes4(m, p) : planes6(m, p);
    }
  }
  return unsignedScore(score, f.activityFactorE);
}

float denseWeights(const vbf_LayoutFeature& f, const uint32_t* c, int32_t size, int32_t rows) {
  const uint32_t* references = words(f.ptnArrE);
  const uint32_t* thresholds = words(f.thrArrE);
  const int16_t* weights = f.ffcArrE.data();
  const int32_t cells = size * size;
  uint32_t score = 0;
  uint32_t block[20];
  for (int32_t i = 0; i < positionsOf(f.patchWidthE, size); ++i) {
    std::copy(references, references + cells, block);
    std::copy(thresholds, thresholds + 4, block + cells);
    score += rowWeights(blockFlags(c + i, block, size, size, f.patchHeightE), weights, rows);
    references += cells;
    thresholds += 4;
    weights += rows;
  }
  return signedScore(score - static_cast<uint32_t>(f.sumOffsE), f.activityFactorE);
}

// ---- the W16 and I04 streams

template <class Self>
void describeWeights(ebs_Schema<Self>& s, int32_t size, int32_t rows) {
  s.version(100);
  sizeFields(s, Labels::kNarrow);
  s.field("ptn arr =         ", &Self::ptnArrE);
  s.field("thr arr =         ", &Self::thrArrE);
  s.field("ffc arr =         ", &Self::ffcArrE);
  s.field("activity factor = ", &Self::activityFactorE);
  s.field("sum offs = ", &Self::sumOffsE);
  s.afterRead([size, rows](Self& self) {
    const int64_t positions = positionsOf(self.patchWidthE, size);
    checkLayout(self, "ptn arr", self.ptnArrE, self.ptnArrE.size(), positions, size * size);
    vbf_checkCount(Self::staticClassId().name(), "thr arr", self.thrArrE.size(), positions * 4);
    vbf_checkCount(Self::staticClassId().name(), "ffc arr", self.ffcArrE.size(), positions * rows);
  });
}

// The dense I04 classes: a table of 16 entries per 4-row nibble of the window and position.
template <class Self>
void describeTable(ebs_Schema<Self>& s, const char* dataLabel, ebs_IntArr vbf_LayoutFeature::*data,
                   int32_t perPosition) {
  s.version(100);
  s.field("patch width =     ", &Self::patchWidthE);
  s.field("patch height =    ", &Self::patchHeightE);
  s.field(dataLabel, data);
  s.field("table =           ", &Self::tableE);
  s.field("activity factor = ", &Self::activityFactorE);
  s.afterRead([data, perPosition](Self& self) {
    const int64_t count = pairs(self.patchWidthE);
    checkLayout(self, "data arr", self.*data, (self.*data).size(), count, perPosition);
    checkTable(self, count, self.patchHeightE >> 2);
  });
}

template <class Self>
void describeCompact(ebs_Schema<Self>& s, int32_t (*positions)(int32_t), int32_t perPosition,
                     int32_t blockSize) {
  s.version(100);
  shortField(s, "patch width =     ", &Self::patchWidthE);
  shortField(s, "patch height =    ", &Self::patchHeightE);
  shortField(s, "x off =           ", &Self::xOffE);
  shortField(s, "y off =           ", &Self::yOffE);
  s.field("data arr =        ", &Self::dataE);
  s.field("activity factor = ", &Self::activityFactorE);
  s.afterRead([positions, perPosition, blockSize](Self& self) {
    checkLayout(self, "data arr", self.dataE, self.dataE.size(), positions(self.patchWidthE),
                perPosition);
    // Six 6 x 6 blocks fill the five row groups of the packed word: a seventh would be packed
    // below its group's bits (by a negative shift in the first group). An offset outside the
    // window names no column to start from, and a negative one indexes before the window.
    if (self.xOffE < 0 || self.yOffE < 0 ||
        (self.patchWidthE > 0 && self.xOffE >= self.patchWidthE) ||
        (blockSize == 6 && self.patchWidthE / 6 > 6)) {
      throw ert_Error(
          "esm_InStream& %s::read( esm_InStream& inA ):\noffset (%i, %i) or width %i does not fit "
          "the blocks",
          Self::staticClassId().name(), self.xOffE, self.yOffE, self.patchWidthE);
    }
  });
}

int32_t packedWords4x4(int32_t width) { return groups(width) / 4; }
int32_t onePackedWord(int32_t width) { return width > 0 ? 1 : 0; }

}  // namespace

// ---- single columns and reductions

EBS_DEFINE_CLASS(vbf_L00Tld1x1Ftr);
void vbf_L00Tld1x1Ftr::describe(ebs_Schema<Self>& s) {
  describeData(
      s, Labels::kWide, [](int32_t w) { return 4 * groups(w); }, 1);
}
float vbf_L00Tld1x1Ftr::activity(const uint32_t* c) const { return tiled1x1(*this, c, false); }

EBS_DEFINE_CLASS(vbf_L01Tld1x1Ftr);
void vbf_L01Tld1x1Ftr::describe(ebs_Schema<Self>& s) {
  describeData(
      s, Labels::kWide, [](int32_t w) { return 4 * groups(w); }, 2);
}
float vbf_L01Tld1x1Ftr::activity(const uint32_t* c) const { return tiled1x1(*this, c, true); }

EBS_DEFINE_CLASS(vbf_L01Raa2x2Ftr);
void vbf_L01Raa2x2Ftr::describe(ebs_Schema<Self>& s) { describeData(s, Labels::kWide, groups, 2); }
float vbf_L01Raa2x2Ftr::activity(const uint32_t* c) const {
  return reduced2x2(*this, c, Reduction::kAll);
}

EBS_DEFINE_CLASS(vbf_L01Rao2x2Ftr);
void vbf_L01Rao2x2Ftr::describe(ebs_Schema<Self>& s) { describeData(s, Labels::kWide, groups, 2); }
float vbf_L01Rao2x2Ftr::activity(const uint32_t* c) const {
  return reduced2x2(*this, c, Reduction::kRow);
}

EBS_DEFINE_CLASS(vbf_L01Roo2x2Ftr);
void vbf_L01Roo2x2Ftr::describe(ebs_Schema<Self>& s) { describeData(s, Labels::kWide, groups, 2); }
float vbf_L01Roo2x2Ftr::activity(const uint32_t* c) const {
  return reduced2x2(*this, c, Reduction::kAny);
}

EBS_DEFINE_CLASS(vbf_L01Sum2x2Ftr);
void vbf_L01Sum2x2Ftr::describe(ebs_Schema<Self>& s) { describeData(s, Labels::kWide, groups, 2); }
float vbf_L01Sum2x2Ftr::activity(const uint32_t* c) const {
  return reduced2x2(*this, c, Reduction::kTwo);
}

// ---- compact majority blocks

EBS_DEFINE_CLASS(vbf_L01Cpt4x4Ftr);
void vbf_L01Cpt4x4Ftr::describe(ebs_Schema<Self>& s) { describeCompact(s, packedWords4x4, 2, 4); }
float vbf_L01Cpt4x4Ftr::activity(const uint32_t* c) const {
  const uint32_t* d = words(dataE);
  uint32_t score = 0;
  for (int32_t w = 0; w < packedWords4x4(patchWidthE); ++w, d += 2) {
    score += vbf_popcount((packed4x4(c, patchWidthE, xOffE, yOffE, w) ^ d[0]) & d[1]);
  }
  return unsignedScore(score, activityFactorE);
}

EBS_DEFINE_CLASS(vbf_L04Cpt4x4Ftr);
void vbf_L04Cpt4x4Ftr::describe(ebs_Schema<Self>& s) { describeCompact(s, packedWords4x4, 5, 4); }
float vbf_L04Cpt4x4Ftr::activity(const uint32_t* c) const {
  const uint32_t* d = words(dataE);
  uint32_t score = 0;
  for (int32_t w = 0; w < packedWords4x4(patchWidthE); ++w, d += 5) {
    score += planes4(packed4x4(c, patchWidthE, xOffE, yOffE, w) ^ d[0], d + 1);
  }
  return unsignedScore(score, activityFactorE);
}

EBS_DEFINE_CLASS(vbf_L04Cpt6x6Ftr);
void vbf_L04Cpt6x6Ftr::describe(ebs_Schema<Self>& s) { describeCompact(s, onePackedWord, 5, 6); }
float vbf_L04Cpt6x6Ftr::activity(const uint32_t* c) const {
  if (patchWidthE <= 0) return 0;
  const uint32_t* d = words(dataE);
  return unsignedScore(planes4(packed6x6(c, patchWidthE, xOffE, yOffE) ^ d[0], d + 1),
                       activityFactorE);
}

// ---- dense 2 x 2

EBS_DEFINE_CLASS(vbf_I04Dns2x2Ftr);
void vbf_I04Dns2x2Ftr::describe(ebs_Schema<Self>& s) {
  describeTable(s, "ptn arr =         ", &Self::ptnArrE, 4);
}
float vbf_I04Dns2x2Ftr::activity(const uint32_t* c) const {
  const uint32_t* d = words(ptnArrE);
  const int16_t* table = tableE.data();
  const int32_t nibbles = patchHeightE >> 2;
  const uint32_t mask = blockMask(patchHeightE, 2);
  uint32_t score = 0;
  for (int32_t i = 0; i < pairs(patchWidthE); ++i, d += 4, table += 16 * nibbles) {
    score += table4(exact2x2(c + i, d, mask), table, nibbles);
  }
  return signedScore(score, activityFactorE);
}

EBS_DEFINE_CLASS(vbf_L04Dns2x2Ftr);
void vbf_L04Dns2x2Ftr::describe(ebs_Schema<Self>& s) {
  s.version(100);
  sizeFields(s, Labels::kWide);
  s.field("data arr = ", &Self::dataE);
  s.field("w shift =  ", &Self::wShiftE);
  s.field("activity factor = ", &Self::activityFactorE);
  s.afterRead([](Self& self) {
    checkLayout(self, "data arr", self.dataE, self.dataE.size(), pairs(self.patchWidthE), 8);
  });
}
float vbf_L04Dns2x2Ftr::activity(const uint32_t* c) const {
  const uint32_t* d = words(dataE);
  const uint32_t mask = blockMask(patchHeightE, 2);
  uint32_t matches = 0;
  uint32_t score = 0;
  for (int32_t i = 0; i < pairs(patchWidthE); ++i, d += 8) {
    const uint32_t m = exact2x2(c + i, d, mask);
    matches += vbf_popcount(m);
    score += planes4(m, d + 4);
  }
  return static_cast<float>(matches) * wShiftE + unsignedScore(score, activityFactorE);
}

// ---- dense thresholded blocks

EBS_DEFINE_CLASS(vbf_I04Dns2x4Ftr);
void vbf_I04Dns2x4Ftr::describe(ebs_Schema<Self>& s) {
  describeTable(s, "data arr =        ", &Self::dataE, 12);
}
float vbf_I04Dns2x4Ftr::activity(const uint32_t* c) const {
  const uint32_t* d = words(dataE);
  const int16_t* table = tableE.data();
  const int32_t nibbles = patchHeightE >> 2;
  uint32_t score = 0;
  for (int32_t i = 0; i < pairs(patchWidthE); ++i, d += 12, table += 16 * nibbles) {
    score += table4(match2x4(c + i, d, patchHeightE), table, nibbles);
  }
  return signedScore(score, activityFactorE);
}

EBS_DEFINE_CLASS(vbf_L01Dns2x4Ftr);
void vbf_L01Dns2x4Ftr::describe(ebs_Schema<Self>& s) { describeData(s, Labels::kWide, pairs, 13); }
float vbf_L01Dns2x4Ftr::activity(const uint32_t* c) const {
  const uint32_t* d = words(dataE);
  uint32_t score = 0;
  uint32_t block[12];
  for (int32_t i = 0; i < pairs(patchWidthE); ++i, d += 13) {
    // 8 references, the mask, 4 thresholds.
    std::copy(d, d + 8, block);
    std::copy(d + 9, d + 13, block + 8);
    score += vbf_popcount(match2x4(c + i, block, patchHeightE) & d[8]);
  }
  return unsignedScore(score, activityFactorE);
}

EBS_DEFINE_CLASS(vbf_L04Dns2x4Ftr);
void vbf_L04Dns2x4Ftr::describe(ebs_Schema<Self>& s) {
  describeData(s, Labels::kNarrow, pairs, 16);
}
float vbf_L04Dns2x4Ftr::activity(const uint32_t* c) const {
  return densePlanes(*this, c, 2, 4, pairs(patchWidthE), 4, 1);
}

EBS_DEFINE_CLASS(vbf_L04Dns3x3Ftr);
void vbf_L04Dns3x3Ftr::describe(ebs_Schema<Self>& s) {
  describeData(s, Labels::kNarrow, triples, 17);
}
float vbf_L04Dns3x3Ftr::activity(const uint32_t* c) const {
  return densePlanes(*this, c, 3, 3, triples(patchWidthE), 4, 1);
}

EBS_DEFINE_CLASS(vbf_L06Dns3x3Ftr);
void vbf_L06Dns3x3Ftr::describe(ebs_Schema<Self>& s) {
  describeData(s, Labels::kNarrow, triples, 19);
}
float vbf_L06Dns3x3Ftr::activity(const uint32_t* c) const {
  return densePlanes(*this, c, 3, 3, triples(patchWidthE), 6, 1);
}

EBS_DEFINE_CLASS(vbf_W16Dns3x3Ftr);
void vbf_W16Dns3x3Ftr::describe(ebs_Schema<Self>& s) { describeWeights(s, 3, 30); }
float vbf_W16Dns3x3Ftr::activity(const uint32_t* c) const { return denseWeights(*this, c, 3, 30); }

EBS_DEFINE_CLASS(vbf_L06Dns4x4Ftr);
void vbf_L06Dns4x4Ftr::describe(ebs_Schema<Self>& s) {
  describeData(s, Labels::kNarrow, quads, 26);
}
float vbf_L06Dns4x4Ftr::activity(const uint32_t* c) const {
  return densePlanes(*this, c, 4, 4, quads(patchWidthE), 6, 1);
}

EBS_DEFINE_CLASS(vbf_L06DnsNx4x4Ftr);
void vbf_L06DnsNx4x4Ftr::describe(ebs_Schema<Self>& s) {
  s.version(100);
  sizeFields(s, Labels::kNarrow);
  s.field("layers =          ", &Self::layersE);
  s.field("data arr =        ", &Self::dataE);
  s.field("activity factor = ", &Self::activityFactorE);
  s.afterRead([](Self& self) {
    if (self.layersE < 0) {
      throw ert_Error("esm_InStream& vbf_L06DnsNx4x4Ftr::read( esm_InStream& inA ):\n%i layers",
                      self.layersE);
    }
    checkLayout(self, "data arr", self.dataE, self.dataE.size(),
                int64_t{self.layersE} * quads(self.patchWidthE), 26);
  });
}
float vbf_L06DnsNx4x4Ftr::activity(const uint32_t* c) const {
  return densePlanes(*this, c, 4, 4, quads(patchWidthE), 6, layersE);
}

EBS_DEFINE_CLASS(vbf_W16Dns4x4Ftr);
void vbf_W16Dns4x4Ftr::describe(ebs_Schema<Self>& s) { describeWeights(s, 4, 29); }
float vbf_W16Dns4x4Ftr::activity(const uint32_t* c) const { return denseWeights(*this, c, 4, 29); }

// ---- tiled 2 x 4

EBS_DEFINE_CLASS(vbf_I04Tld2x4Ftr);
void vbf_I04Tld2x4Ftr::describe(ebs_Schema<Self>& s) {
  s.version(101);
  sizeFields(s, Labels::kWide);
  // The first layout kept the references and the thresholds apart; they interleave into the data.
  s.dropped<ebs_IntArr>("ptn arr =", [](Self& self, const ebs_IntArr& patterns) {
     self.ptnArrE = patterns;
   }).until(100);
  s.dropped<ebs_IntArr>("thr arr =", [](Self& self, const ebs_IntArr& thresholds) {
     if (self.ptnArrE.size() != 2 * thresholds.size()) {
       throw ert_Error(
           "esm_InStream& vbf_I04Tld2x4Ftr::read( esm_InStream& inA ):\n%i references for %i "
           "thresholds",
           self.ptnArrE.size(), thresholds.size());
     }
     self.dataE.size(3 * thresholds.size());
     for (int32_t p = 0; p < thresholds.size(); ++p) {
       self.dataE[3 * p] = self.ptnArrE[2 * p];
       self.dataE[3 * p + 1] = self.ptnArrE[2 * p + 1];
       self.dataE[3 * p + 2] = thresholds[p];
     }
     self.ptnArrE.size(0);
   }).until(100);
  s.field("data arr =        ", &Self::dataE).since(101);
  s.field("table =           ", &Self::tableE);
  s.field("activity factor = ", &Self::activityFactorE);
  s.afterRead([](Self& self) {
    const int64_t count = tiles(self.patchWidthE);
    checkLayout(self, "data arr", self.dataE, self.dataE.size(), count, 12);
    checkTable(self, count, 8);
  });
}
float vbf_I04Tld2x4Ftr::activity(const uint32_t* c) const {
  const uint32_t* d = words(dataE);
  const int16_t* table = tableE.data();
  uint32_t score = 0;
  for (int32_t t = 0; t < tiles(patchWidthE); ++t, c += 8, d += 12, table += 128) {
    score += table4(tileMatch(c, d), table, 8);
  }
  return signedScore(score, activityFactorE);
}

EBS_DEFINE_CLASS(vbf_L01Tld2x4Ftr);
void vbf_L01Tld2x4Ftr::describe(ebs_Schema<Self>& s) { describeData(s, Labels::kWide, tiles, 13); }
float vbf_L01Tld2x4Ftr::activity(const uint32_t* c) const {
  const uint32_t* d = words(dataE);
  uint32_t score = 0;
  for (int32_t t = 0; t < tiles(patchWidthE); ++t, c += 8, d += 13) {
    score += vbf_popcount(tileMatch(c, d + 1) & d[0]);
  }
  return unsignedScore(score, activityFactorE);
}

EBS_DEFINE_CLASS(vbf_L04Tld2x4Ftr);
void vbf_L04Tld2x4Ftr::describe(ebs_Schema<Self>& s) { describeData(s, Labels::kWide, tiles, 16); }
float vbf_L04Tld2x4Ftr::activity(const uint32_t* c) const {
  const uint32_t* d = words(dataE);
  uint32_t score = 0;
  for (int32_t t = 0; t < tiles(patchWidthE); ++t, c += 8, d += 16) {
    score += planes4(tileMatch(c, d), d + 12);
  }
  return unsignedScore(score, activityFactorE);
}

}  // namespace pictor
