#include "pictor/face_toolkit/vbf/layout_features.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

// ---- a per-pixel form of every rule: one row and one cell at a time

struct Window {
  std::vector<uint32_t> columns;
  int bit(int column, int row) const { return row < 32 ? (columns[column] >> row) & 1 : 0; }
};

int Bit(uint32_t word, int row) { return (word >> row) & 1; }
int Nibble(uint32_t word, int j) { return (word >> (4 * j)) & 15; }

// The number of differing cells of the cols x rows block at column i and row y (0 where the block
// leaves the window), plus the threshold of row y.
int BlockSum(const Window& w, const uint32_t* d, int i, int y, int cols, int rows, int height) {
  int sum = Nibble(d[cols * rows + y % 4], y / 4);
  if (y >= height - (rows - 1)) return sum;
  for (int a = 0; a < cols; ++a) {
    for (int k = 0; k < rows; ++k) sum += w.bit(i + a, y + k) ^ Bit(d[a * rows + k], y);
  }
  return sum;
}

// The match word of a thresholded dense block: a row matches below half the cells' lane.
uint32_t DenseMatch(const Window& w, const uint32_t* d, int i, int cols, int rows, int height) {
  const int half = cols * rows == 8 ? 8 : 16;
  const int last = cols * rows == 8 ? 29 : 32;
  uint32_t m = 0;
  for (int y = 0; y < last; ++y) {
    if (BlockSum(w, d, i, y, cols, rows, height) < half) m |= 1u << y;
  }
  return m;
}

uint32_t Exact2x2(const Window& w, const uint32_t* r, int i, int height) {
  uint32_t m = 0;
  for (int y = 0; y < height - 1; ++y) {
    const bool all = w.bit(i, y) != Bit(r[0], y) && w.bit(i, y + 1) != Bit(r[1], y) &&
                     w.bit(i + 1, y) != Bit(r[2], y) && w.bit(i + 1, y + 1) != Bit(r[3], y);
    if (all) m |= 1u << y;
  }
  return m;
}

// Tile t with (reference, reference, threshold) for its four column pairs at d.
uint32_t TileMatch(const Window& w, const uint32_t* d, int t) {
  uint32_t m = 0;
  for (int p = 0; p < 4; ++p) {
    for (int j = 0; j < 8; ++j) {
      int differences = 0;
      for (int k = 0; k < 4; ++k) {
        differences += w.bit(8 * t + 2 * p, 4 * j + k) ^ Bit(d[3 * p], 4 * j + k);
        differences += w.bit(8 * t + 2 * p + 1, 4 * j + k) ^ Bit(d[3 * p + 1], 4 * j + k);
      }
      if (differences + Nibble(d[3 * p + 2], j) < 8) m |= 1u << (4 * j + p);
    }
  }
  return m;
}

uint32_t Reduced(const Window& w, int g, char kind) {
  uint32_t word = 0;
  for (int r = 0; r < 16; ++r) {
    for (int half = 0; half < 2; ++half) {
      const int c = 4 * g + 2 * half;
      const int a0 = w.bit(c, 2 * r), a1 = w.bit(c, 2 * r + 1);
      const int b0 = w.bit(c + 1, 2 * r), b1 = w.bit(c + 1, 2 * r + 1);
      const int count = a0 + a1 + b0 + b1;
      const bool set = kind == 'A'   ? count == 4
                       : kind == 'R' ? (a0 && b0) || (a1 && b1)
                       : kind == 'O' ? count > 0
                                     : count >= 2;
      if (set) word |= 1u << (2 * r + half);
    }
  }
  return word;
}

uint32_t Packed4x4(const Window& w, int width, int xOff, int yOff, int word) {
  uint32_t packed = 0;
  for (int i = 0; i < 4; ++i) {
    const int b = 4 * word + i;
    for (int j = 0; j < 8; ++j) {
      int ones = 0;
      for (int k = 0; k < 4; ++k) {
        for (int l = 0; l < 4; ++l) ones += w.bit((xOff + 4 * b + k) % width, yOff + 4 * j + l);
      }
      if (ones >= 8) packed |= 1u << (4 * j + 3 - i);
    }
  }
  return packed;
}

uint32_t Packed6x6(const Window& w, int width, int xOff, int yOff) {
  const int needed[5] = {19, 18, 19, 18, 19};
  uint32_t packed = 0;
  for (int k = 0; k < width / 6; ++k) {
    for (int j = 0; j < 5; ++j) {
      int ones = 0;
      for (int i = 0; i < 6; ++i) {
        for (int l = 0; l < 6; ++l) ones += w.bit((xOff + 6 * k + i) % width, yOff + 6 * j + l);
      }
      if (ones >= needed[j]) packed |= 1u << (6 * j + 5 - k);
    }
  }
  return packed;
}

// Weightings, bit by bit.
int64_t Count(uint32_t m) {
  int64_t n = 0;
  for (int y = 0; y < 32; ++y) n += Bit(m, y);
  return n;
}

int64_t Planes(uint32_t m, const uint32_t* p, int planes) {
  int64_t sum = 0;
  for (int y = 0; y < 32; ++y) {
    for (int q = 0; q < planes; ++q) sum += Bit(m, y) * Bit(p[q], y) << (planes - 1 - q);
  }
  return sum;
}

int64_t Table(uint32_t m, const int16_t* table, int nibbles) {
  int64_t sum = 0;
  for (int j = 0; j < nibbles; ++j) sum += table[16 * j + Nibble(m, j)];
  return sum;
}

// ---- random models

struct Random {
  std::mt19937 engine{2718};
  uint32_t word() { return engine(); }
  int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine); }
  // Threshold words with nibbles up to `top`.
  uint32_t thresholds(int top) {
    uint32_t word = 0;
    for (int j = 0; j < 8; ++j) word |= static_cast<uint32_t>(between(0, top)) << (4 * j);
    return word;
  }
};

struct Model {
  int width, height;
  std::vector<uint32_t> data;  // laid out by `layout`
  std::vector<int16_t> table;
};

// One position's words: 'r' reference, 'm' mask or plane, 't' threshold of a 2 x 4 block, 'T' of
// a larger block.
std::vector<uint32_t> Words(Random& random, const std::string& layout, int positions) {
  std::vector<uint32_t> words;
  for (int i = 0; i < positions; ++i) {
    for (char kind : layout) {
      words.push_back(kind == 't'   ? random.thresholds(7)
                      : kind == 'T' ? random.thresholds(15)
                                    : random.word());
    }
  }
  return words;
}

std::vector<int16_t> Shorts(Random& random, int count, int limit) {
  std::vector<int16_t> values;
  for (int i = 0; i < count; ++i)
    values.push_back(static_cast<int16_t>(random.between(-limit, limit)));
  return values;
}

template <class Feature>
Feature Stored(const Feature& feature) {
  // Through the reader, which checks the layout.
  return Parse<Feature>(TextOf(feature));
}

template <class Feature>
void Fill(Feature& f, int width, int height, const std::vector<uint32_t>& data, float factor) {
  f.patchWidthE = width;
  f.patchHeightE = height;
  for (uint32_t word : data) f.dataE.append(static_cast<int32_t>(word));
  f.activityFactorE = factor;
}

std::string Repeat(const std::string& part, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += part;
  return all;
}

constexpr float kFactor = 0.5f;

template <class Feature>
float Score(const Feature& feature, const Window& window) {
  return Stored(feature).activity(window.columns.data());
}

template <class Feature>
void ColumnsCase(bool masked, Random& r, const Window& w, float& expected, float& actual) {
  const int width = r.between(4, 24);
  const int columns = 4 * (width >> 2);
  Feature f;
  const auto d = Words(r, masked ? "rm" : "r", columns);
  Fill(f, width, 24, d, kFactor);
  int64_t sum = 0;
  for (int i = 0; i < columns; ++i) {
    const uint32_t difference = w.columns[i] ^ d[masked ? 2 * i : i];
    sum += Count(masked ? difference & d[2 * i + 1] : difference);
  }
  expected = sum * kFactor;
  actual = Score(f, w);
}

template <class Feature>
void ReducedCase(char kind, Random& r, const Window& w, float& expected, float& actual) {
  const int width = r.between(4, 24);
  Feature f;
  const auto d = Words(r, "rm", width >> 2);
  Fill(f, width, 24, d, kFactor);
  int64_t sum = 0;
  for (int g = 0; g < (width >> 2); ++g)
    sum += Count((Reduced(w, g, kind) ^ d[2 * g]) & d[2 * g + 1]);
  expected = sum * kFactor;
  actual = Score(f, w);
}

template <class Feature>
void CompactCase(int size, int perWord, Random& r, const Window& w, float& expected,
                 float& actual) {
  const int width = size == 4 ? r.between(16, 32) : r.between(6, 36);
  Feature f;
  f.xOffE = r.between(0, width - 1);
  f.yOffE = r.between(0, 12);
  const int words = size == 4 ? (width >> 2) / 4 : 1;
  const auto d = Words(r, perWord == 2 ? "rm" : "rmmmm", words);
  Fill(f, width, 24, d, kFactor);
  int64_t sum = 0;
  for (int k = 0; k < words; ++k) {
    const uint32_t packed = size == 4 ? Packed4x4(w, width, f.xOffE, f.yOffE, k)
                                      : Packed6x6(w, width, f.xOffE, f.yOffE);
    const uint32_t* p = d.data() + perWord * k;
    sum += perWord == 2 ? Count((packed ^ p[0]) & p[1]) : Planes(packed ^ p[0], p + 1, 4);
  }
  expected = sum * kFactor;
  actual = Score(f, w);
}

template <class Feature>
void DensePlanesCase(int cols, int rows, int planes, int layers, Random& r, const Window& w,
                     float& expected, float& actual) {
  const int width = r.between(cols, 20);
  const int height = r.between(8, 32);
  const int positions = width - (cols - 1);
  Feature f;
  const std::string layout =
      Repeat("r", cols * rows) + Repeat(cols * rows == 8 ? "t" : "T", 4) + Repeat("m", planes);
  const auto d = Words(r, layout, positions * std::max(layers, 1));
  Fill(f, width, height, d, kFactor);
  if (layers > 0) f.layersE = layers;
  int64_t sum = 0;
  for (int layer = 0; layer < std::max(layers, 1); ++layer) {
    for (int i = 0; i < positions; ++i) {
      const uint32_t* p = d.data() + (layer * positions + i) * layout.size();
      sum += Planes(DenseMatch(w, p, i, cols, rows, height), p + cols * rows + 4, planes);
    }
  }
  expected = sum * kFactor;
  actual = Score(f, w);
}

template <class Feature>
void DenseWeightsCase(int size, int weightRows, Random& r, const Window& w, float& expected,
                      float& actual) {
  const int width = r.between(size, 20);
  const int height = r.between(8, 32);
  const int positions = width - (size - 1);
  Feature f;
  f.patchWidthE = width;
  f.patchHeightE = height;
  f.activityFactorE = kFactor;
  f.sumOffsE = r.between(-50, 50);
  const auto references = Words(r, Repeat("r", size * size), positions);
  const auto thresholds = Words(r, "TTTT", positions);
  const auto weights = Shorts(r, positions * weightRows, 300);
  for (uint32_t word : references) f.ptnArrE.append(static_cast<int32_t>(word));
  for (uint32_t word : thresholds) f.thrArrE.append(static_cast<int32_t>(word));
  for (int16_t weight : weights) f.ffcArrE.append(weight);
  int64_t sum = 0;
  for (int i = 0; i < positions; ++i) {
    std::vector<uint32_t> block(references.begin() + i * size * size,
                                references.begin() + (i + 1) * size * size);
    block.insert(block.end(), thresholds.begin() + 4 * i, thresholds.begin() + 4 * i + 4);
    for (int y = 0; y < weightRows; ++y) {
      if (BlockSum(w, block.data(), i, y, size, size, height) >= 16)
        sum += weights[i * weightRows + y];
    }
  }
  expected = (sum - f.sumOffsE) * kFactor;
  actual = Score(f, w);
}

// Every class against its per-pixel form, on random windows and random models.
TEST(LayoutFeatures, MatchThePerPixelFormOfTheirRuleAndWeighting) {
  Random r;
  using Run = std::function<void(Random&, const Window&, float&, float&)>;
  const std::vector<std::pair<const char*, Run>> classes = {
      {"L00Tld1x1", [](Random& r, const Window& w, float& e,
                       float& a) { ColumnsCase<vbf_L00Tld1x1Ftr>(false, r, w, e, a); }},
      {"L01Tld1x1", [](Random& r, const Window& w, float& e,
                       float& a) { ColumnsCase<vbf_L01Tld1x1Ftr>(true, r, w, e, a); }},
      {"L01Raa2x2", [](Random& r, const Window& w, float& e,
                       float& a) { ReducedCase<vbf_L01Raa2x2Ftr>('A', r, w, e, a); }},
      {"L01Rao2x2", [](Random& r, const Window& w, float& e,
                       float& a) { ReducedCase<vbf_L01Rao2x2Ftr>('R', r, w, e, a); }},
      {"L01Roo2x2", [](Random& r, const Window& w, float& e,
                       float& a) { ReducedCase<vbf_L01Roo2x2Ftr>('O', r, w, e, a); }},
      {"L01Sum2x2", [](Random& r, const Window& w, float& e,
                       float& a) { ReducedCase<vbf_L01Sum2x2Ftr>('S', r, w, e, a); }},
      {"L01Cpt4x4", [](Random& r, const Window& w, float& e,
                       float& a) { CompactCase<vbf_L01Cpt4x4Ftr>(4, 2, r, w, e, a); }},
      {"L04Cpt4x4", [](Random& r, const Window& w, float& e,
                       float& a) { CompactCase<vbf_L04Cpt4x4Ftr>(4, 5, r, w, e, a); }},
      {"L04Cpt6x6", [](Random& r, const Window& w, float& e,
                       float& a) { CompactCase<vbf_L04Cpt6x6Ftr>(6, 5, r, w, e, a); }},
      {"I04Dns2x2",
       [](Random& r, const Window& w, float& e, float& a) {
         const int width = r.between(2, 20), height = r.between(4, 32);
         vbf_I04Dns2x2Ftr f;
         f.patchWidthE = width;
         f.patchHeightE = height;
         f.activityFactorE = kFactor;
         const auto d = Words(r, "rrrr", width - 1);
         const auto table = Shorts(r, (width - 1) * 16 * (height >> 2), 100);
         for (uint32_t word : d) f.ptnArrE.append(static_cast<int32_t>(word));
         for (int16_t value : table) f.tableE.append(value);
         int64_t sum = 0;
         for (int i = 0; i < width - 1; ++i) {
           sum += Table(Exact2x2(w, d.data() + 4 * i, i, height),
                        table.data() + i * 16 * (height >> 2), height >> 2);
         }
         e = sum * kFactor;
         a = Score(f, w);
       }},
      {"L04Dns2x2",
       [](Random& r, const Window& w, float& e, float& a) {
         const int width = r.between(2, 20), height = r.between(4, 32);
         vbf_L04Dns2x2Ftr f;
         const auto d = Words(r, "rrrrmmmm", width - 1);
         Fill(f, width, height, d, kFactor);
         f.wShiftE = 0.25f;
         int64_t matches = 0, sum = 0;
         for (int i = 0; i < width - 1; ++i) {
           const uint32_t m = Exact2x2(w, d.data() + 8 * i, i, height);
           matches += Count(m);
           sum += Planes(m, d.data() + 8 * i + 4, 4);
         }
         e = matches * 0.25f + sum * kFactor;
         a = Score(f, w);
       }},
      {"I04Dns2x4",
       [](Random& r, const Window& w, float& e, float& a) {
         const int width = r.between(2, 20), height = r.between(4, 32);
         vbf_I04Dns2x4Ftr f;
         const auto d = Words(r, "rrrrrrrrtttt", width - 1);
         Fill(f, width, height, d, kFactor);
         const auto table = Shorts(r, (width - 1) * 16 * (height >> 2), 100);
         for (int16_t value : table) f.tableE.append(value);
         int64_t sum = 0;
         for (int i = 0; i < width - 1; ++i) {
           sum += Table(DenseMatch(w, d.data() + 12 * i, i, 2, 4, height),
                        table.data() + i * 16 * (height >> 2), height >> 2);
         }
         e = sum * kFactor;
         a = Score(f, w);
       }},
      {"L01Dns2x4",
       [](Random& r, const Window& w, float& e, float& a) {
         const int width = r.between(2, 20), height = r.between(4, 32);
         vbf_L01Dns2x4Ftr f;
         const auto d = Words(r, "rrrrrrrrmtttt", width - 1);
         Fill(f, width, height, d, kFactor);
         int64_t sum = 0;
         for (int i = 0; i < width - 1; ++i) {
           std::vector<uint32_t> block(d.begin() + 13 * i, d.begin() + 13 * i + 8);
           block.insert(block.end(), d.begin() + 13 * i + 9, d.begin() + 13 * i + 13);
           sum += Count(DenseMatch(w, block.data(), i, 2, 4, height) & d[13 * i + 8]);
         }
         e = sum * kFactor;
         a = Score(f, w);
       }},
      {"L04Dns2x4", [](Random& r, const Window& w, float& e,
                       float& a) { DensePlanesCase<vbf_L04Dns2x4Ftr>(2, 4, 4, 0, r, w, e, a); }},
      {"L04Dns3x3", [](Random& r, const Window& w, float& e,
                       float& a) { DensePlanesCase<vbf_L04Dns3x3Ftr>(3, 3, 4, 0, r, w, e, a); }},
      {"L06Dns3x3", [](Random& r, const Window& w, float& e,
                       float& a) { DensePlanesCase<vbf_L06Dns3x3Ftr>(3, 3, 6, 0, r, w, e, a); }},
      {"L06Dns4x4", [](Random& r, const Window& w, float& e,
                       float& a) { DensePlanesCase<vbf_L06Dns4x4Ftr>(4, 4, 6, 0, r, w, e, a); }},
      {"L06DnsNx4x4",
       [](Random& r, const Window& w, float& e, float& a) {
         DensePlanesCase<vbf_L06DnsNx4x4Ftr>(4, 4, 6, r.between(1, 3), r, w, e, a);
       }},
      {"W16Dns3x3", [](Random& r, const Window& w, float& e,
                       float& a) { DenseWeightsCase<vbf_W16Dns3x3Ftr>(3, 30, r, w, e, a); }},
      {"W16Dns4x4", [](Random& r, const Window& w, float& e,
                       float& a) { DenseWeightsCase<vbf_W16Dns4x4Ftr>(4, 29, r, w, e, a); }},
      {"I04Tld2x4",
       [](Random& r, const Window& w, float& e, float& a) {
         const int width = r.between(8, 32);
         vbf_I04Tld2x4Ftr f;
         const auto d = Words(r, "rrtrrtrrtrrt", width >> 3);
         Fill(f, width, 24, d, kFactor);
         const auto table = Shorts(r, (width >> 3) * 128, 100);
         for (int16_t value : table) f.tableE.append(value);
         int64_t sum = 0;
         for (int t = 0; t < (width >> 3); ++t) {
           sum += Table(TileMatch(w, d.data() + 12 * t, t), table.data() + 128 * t, 8);
         }
         e = sum * kFactor;
         a = Score(f, w);
       }},
      {"L01Tld2x4",
       [](Random& r, const Window& w, float& e, float& a) {
         const int width = r.between(8, 32);
         vbf_L01Tld2x4Ftr f;
         const auto d = Words(r, "mrrtrrtrrtrrt", width >> 3);
         Fill(f, width, 24, d, kFactor);
         int64_t sum = 0;
         for (int t = 0; t < (width >> 3); ++t) {
           sum += Count(TileMatch(w, d.data() + 13 * t + 1, t) & d[13 * t]);
         }
         e = sum * kFactor;
         a = Score(f, w);
       }},
      {"L04Tld2x4",
       [](Random& r, const Window& w, float& e, float& a) {
         const int width = r.between(8, 32);
         vbf_L04Tld2x4Ftr f;
         const auto d = Words(r, "rrtrrtrrtrrtmmmm", width >> 3);
         Fill(f, width, 24, d, kFactor);
         int64_t sum = 0;
         for (int t = 0; t < (width >> 3); ++t) {
           sum += Planes(TileMatch(w, d.data() + 16 * t, t), d.data() + 16 * t + 12, 4);
         }
         e = sum * kFactor;
         a = Score(f, w);
       }},
  };
  EXPECT_EQ(classes.size(), 23u);
  for (const auto& [name, run] : classes) {
    SCOPED_TRACE(name);
    for (int trial = 0; trial < 30; ++trial) {
      Window window;
      // Sparse, dense and even windows, so that every threshold is crossed both ways.
      const int density = trial % 3;
      for (int c = 0; c < 40; ++c) {
        const uint32_t a = r.word(), b = r.word();
        window.columns.push_back(density == 0 ? a & b : density == 1 ? a | b : a);
      }
      float expected = 0, actual = 0;
      run(r, window, expected, actual);
      ASSERT_EQ(actual, expected) << "trial " << trial;
    }
  }
}

TEST(LayoutFeatures, ReadersRefuseDataThatDoesNotFitTheWindow) {
  vbf_L04Dns3x3Ftr dense;
  dense.patchWidthE = 5;
  dense.patchHeightE = 24;
  dense.dataE.size(17 * 3 - 1);
  EXPECT_TOOLKIT_ERROR(Parse<vbf_L04Dns3x3Ftr>(TextOf(dense)), "holds 50 values, not 51");
  dense.patchHeightE = 33;
  dense.dataE.size(17 * 3);
  EXPECT_TOOLKIT_ERROR(Parse<vbf_L04Dns3x3Ftr>(TextOf(dense)), "window of 5 x 33");

  vbf_I04Tld2x4Ftr tiled;
  tiled.patchWidthE = 16;
  tiled.patchHeightE = 24;
  tiled.dataE.size(24);
  tiled.tableE.size(255);
  EXPECT_TOOLKIT_ERROR(Parse<vbf_I04Tld2x4Ftr>(TextOf(tiled)), "table holds 255 values, not 256");

  vbf_L04Cpt6x6Ftr compact;
  compact.patchWidthE = 12;
  compact.patchHeightE = 24;
  compact.xOffE = 12;
  compact.dataE.size(5);
  EXPECT_TOOLKIT_ERROR(Parse<vbf_L04Cpt6x6Ftr>(TextOf(compact)), "does not fit the blocks");
}

TEST(LayoutFeatures, TheOldTiledLayoutInterleavesReferencesAndThresholds) {
  std::string table = "table = ebs_ShortArr size = 128 ( 0";
  for (int i = 1; i < 128; ++i) table += ", 0";
  const vbf_I04Tld2x4Ftr feature = Parse<vbf_I04Tld2x4Ftr>(
      "vbf_I04Tld2x4Ftr 1.00\n"
      "patch width =     8\npatch height =    24\n"
      "ptn arr = ebs_IntArr size = 8 ( 1, 2, 3, 4, 5, 6, 7, 8 )\n"
      "thr arr = ebs_IntArr size = 4 ( 10, 20, 30, 40 )\n" +
      table + " )\nactivity factor = 1\n");
  EXPECT_EQ(std::vector<int32_t>(feature.dataE.begin(), feature.dataE.end()),
            (std::vector<int32_t>{1, 2, 10, 3, 4, 20, 5, 6, 30, 7, 8, 40}));
}

}  // namespace
}  // namespace pictor
