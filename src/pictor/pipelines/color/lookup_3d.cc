#include "pictor/pipelines/color/lookup_3d.h"

#include <algorithm>

#ifdef __x86_64__
#include <immintrin.h>
#endif

#include "pictor/pipelines/frame/blend.h"
#include "pictor/pipelines/frame/parallel.h"
#include "pictor/pipelines/frame/pipeline.h"
#include "pictor/pipelines/frame/planar_rows.h"
#include "pictor/pipelines/frame/stage.h"
#include "pictor/pipelines/frame/vector_unit.h"

namespace pictor::pipelines {
namespace {

constexpr Interval kCells = Interval::FromZero(kColorTableSide);
constexpr int kTableMinWidth = 8;

// A colour table with each cell's three channels packed into one word, far enough apart that one
// multiplication weighs all three: an interpolated channel needs 8 + 3 * 4 bits. Each cube between
// eight cells is held as the coefficients of its trilinear polynomial, side by side, so that a
// pixel reads one record and needs no differences of its own. For a large image those are summed
// further, along blue, for each of a cube's sixteen blue fractions: a pixel then reads the four
// coefficients of one bilinear polynomial and needs three multiplications, not eight.
class ColorCube {
 public:
  // Cell (r, g, b) is table(r, g + rows_per_blue * b). An image of `pixels` will be looked up.
  int Build(View<const uint8_t> table, int rows_per_blue, int64_t pixels) {
    RETURN_IF_FAILED(cubes_.Allocate("color_cube", {Interval::FromZero(kCubes * kTerms)}));
    const auto cell = [&](int r, int g, int b) {
      const auto channel = [&](int c) {
        return uint64_t{table(r, g + rows_per_blue * b, c)} << (c * kChannelBits);
      };
      return channel(0) | channel(1) | channel(2);
    };
    uint64_t* terms = cubes_.data();
    for (int b = 0; b < kCubesPerSide; ++b) {
      for (int g = 0; g < kCubesPerSide; ++g) {
        for (int r = 0; r < kCubesPerSide; ++r) {
          // Corner c_rgb lies at the offsets r, g and b. The differences may borrow across
          // channels: the borrows cancel in every sum whose channels are in range.
          const uint64_t c000 = cell(r, g, b), c100 = cell(r + 1, g, b);
          const uint64_t c010 = cell(r, g + 1, b), c110 = cell(r + 1, g + 1, b);
          const uint64_t c001 = cell(r, g, b + 1), c101 = cell(r + 1, g, b + 1);
          const uint64_t c011 = cell(r, g + 1, b + 1), c111 = cell(r + 1, g + 1, b + 1);
          // The terms of the bilinear form in red and green at blue offset 0, then of its change
          // along blue, each already scaled by the powers of 16 that the sum gives it.
          *terms++ = c000 << (3 * kFractionBits);
          *terms++ = (c100 - c000) << (2 * kFractionBits);
          *terms++ = (c010 - c000) << (2 * kFractionBits);
          *terms++ = ((c110 - c100) - (c010 - c000)) << kFractionBits;
          *terms++ = (c001 - c000) << (2 * kFractionBits);
          *terms++ = ((c101 - c100) - (c001 - c000)) << kFractionBits;
          *terms++ = ((c011 - c010) - (c001 - c000)) << kFractionBits;
          *terms++ = ((c111 - c110) - (c101 - c100)) - ((c011 - c010) - (c001 - c000));
        }
      }
    }
    if (pixels < kPixelsForLevels) return kSuccess;
    // The record of a red and green cube and a blue level b holds the terms a ... h of the cube
    // that b falls in as a + fb e, b + fb f, c + fb g, d + fb h: the same sums, modulo 2^64. The
    // records of one red and green cube lie side by side, so that colours near each other in a
    // photo are near each other in memory.
    RETURN_IF_FAILED(levels_.Allocate(
        "color_levels", {Interval::FromZero(kCubesPerLevel * kLevels * kLevelTerms)}));
    uint64_t* record = levels_.data();
    for (int red_green = 0; red_green < kCubesPerLevel; ++red_green) {
      for (int blue = 0; blue < kLevels; ++blue) {
        const uint64_t fb = blue & kFraction;
        const uint64_t* cube =
            cubes_.data() + ((blue >> kFractionBits) * kCubesPerLevel + red_green) * kTerms;
        for (int k = 0; k < kLevelTerms; ++k) *record++ = cube[k] + fb * cube[k + kLevelTerms];
      }
    }
    cubes_.Release();
    return kSuccess;
  }

  int Apply(View<const uint8_t> source, const Output<uint8_t>& target) const {
    const Interval columns = target.range(0);
    return ParallelFor(target.range(1), [&](int y) {
      const std::array<const uint8_t*, 3> in = PlanarRows(source, columns.first, y);
      const auto out = PlanarRows(target.view(), columns.first, y);
      const int width = columns.extent();
      RunOnWidestVectors([&] {
        if (levels_.data() != nullptr) {
          ApplyRow(
              in, width, out, [&](uint8_t r, uint8_t g, uint8_t b) { return LevelOf(r, g, b); },
              [&](uint32_t offset, uint8_t r, uint8_t g, uint8_t) {
                return InterpolateLevel(levels_.data() + offset, r, g);
              });
        } else {
          ApplyRow(
              in, width, out, [&](uint8_t r, uint8_t g, uint8_t b) { return CubeOf(r, g, b); },
              [&](uint32_t offset, uint8_t r, uint8_t g, uint8_t b) {
                return InterpolateCube(cubes_.data() + offset, r, g, b);
              });
        }
      });
    });
  }

 private:
  static constexpr int kFractionBits = 4;
  static constexpr int kChannelBits = 20;
  static constexpr int kCubesPerSide = kColorTableSide - 1;
  static constexpr int kCubesPerLevel = kCubesPerSide * kCubesPerSide;
  static constexpr int kCubes = kCubesPerLevel * kCubesPerSide;
  static constexpr int kTerms = 8;
  static constexpr int kLevelTerms = kTerms / 2;
  static constexpr int kLevels = 256;
  static constexpr uint8_t kFraction = (1 << kFractionBits) - 1;
  // The records of the blue levels take as long to make as they save on about this many pixels.
  static constexpr int64_t kPixelsForLevels = 65536;
  static constexpr int kRun = 256;

  // The offsets of the records and the output bytes are formed in loops that vectorise, a run of
  // pixels at a time; only the look-ups and the multiplications go pixel by pixel.
  template <class Offset, class Interpolate>
  static void ApplyRow(const std::array<const uint8_t*, 3>& in, int width,
                       const std::array<uint8_t*, 3>& out, Offset offset_of,
                       Interpolate interpolate) {
    uint32_t offsets[kRun];
    uint64_t sums[kRun];
    for (int start = 0; start < width; start += kRun) {
      const int count = std::min(kRun, width - start);
      const uint8_t* r = in[0] + start;
      const uint8_t* g = in[1] + start;
      const uint8_t* b = in[2] + start;
      for (int i = 0; i < count; ++i) offsets[i] = offset_of(r[i], g[i], b[i]);
        // Four pixels an iteration take a twelfth off the loop's time.
#pragma GCC unroll 4
      for (int i = 0; i < count; ++i) sums[i] = interpolate(offsets[i], r[i], g[i], b[i]);
      for (int c : kThreeChannels) {
        uint8_t* o = out[c] + start;
        const int shift = 3 * kFractionBits + c * kChannelBits;
        for (int i = 0; i < count; ++i) o[i] = static_cast<uint8_t>(sums[i] >> shift);
      }
    }
  }

  static uint32_t CubeOf(uint8_t red, uint8_t green, uint8_t blue) {
    return kTerms * ((red >> kFractionBits) | (green & ~kFraction) |
                     uint32_t(blue & ~kFraction) << kFractionBits);
  }

  // Where the record of a pixel's red and green cube and its blue level starts.
  static uint32_t LevelOf(uint8_t red, uint8_t green, uint8_t blue) {
    const uint32_t red_green = (red >> kFractionBits) | (green & ~kFraction);
    return kLevelTerms * (red_green << 8 | blue);
  }

  // The sum of (16 - f) or f times each corner, for the fractions f of the three levels:
  // p(16^3 c, 16^2 dr, 16^2 dg, 16 drg) + fb p(16^2 db, 16 drb, 16 dgb, drgb), with
  // p(a, b, c, d) = a + fr b + fg c + fr fg d.
  static uint64_t InterpolateCube(const uint64_t* t, uint8_t red, uint8_t green, uint8_t blue) {
    const uint64_t fb = blue & kFraction;
    return InterpolateLevel(t, red, green) + fb * InterpolateLevel(t + kLevelTerms, red, green);
  }

  // p(a, b, c, d) of the record of a blue level.
  static uint64_t InterpolateLevel(const uint64_t* p, uint8_t red, uint8_t green) {
    const uint64_t fr = red & kFraction;
    const uint64_t fg = green & kFraction;
    return p[0] + fr * p[1] + fg * p[2] + (fr * fg) * p[3];
  }

  Stage<uint64_t> cubes_;
  Stage<uint64_t> levels_;
};

int64_t PixelsOf(const Output<uint8_t>& image) {
  return int64_t{image.extent(0)} * image.extent(1);
}

// What a cell holds in the table that has no effect.
uint8_t NeutralValue(std::array<int, 3> cell, int side, bool is_grayscale, int channel) {
  const auto level = [&](int c) { return static_cast<float>(cell[c]) / (side - 1); };
  const float value =
      is_grayscale ? (level(0) * 0.3f + level(1) * 0.59f) + level(2) * 0.11f : level(channel);
  return TruncateToByte(value * 255.0f + 0.5f);
}

// Each channel's plane of the mixed table is filled by a loop of its own, a task per row.
int MixLookTables(View<const uint8_t> look, int side, Interval rows, float strength,
                  bool is_grayscale, View<uint8_t> mixed) {
  const bool below_first_look = strength < 0.5f;
  const uint8_t weight =
      TruncateToByte((below_first_look ? 2.0f * strength : 2.0f * strength - 1.0f) * 255.0f);
  for (int c : kThreeChannels) {
    RETURN_IF_FAILED(ParallelFor(rows, [&](int row) {
      for (int r : kCells) {
        const uint8_t first = look(r, row, c);
        mixed(r, row, c) =
            below_first_look
                ? lerp8(NeutralValue({r, row % side, row / side}, side, is_grayscale, c), first,
                        weight)
                : lerp8(first, look(r + side, row, c), weight);
      }
    }));
  }
  return kSuccess;
}

// One channel of a row of pixels through a plane of the mixed table: the eight cells around each
// colour, weighed by the products of its 4-bit fractions, which sum to 4096, and the sum truncated.
// The weighing goes red first, then green, then blue, which factors the same integer sum.
inline void LookUpPixels(const uint8_t* __restrict plane, ptrdiff_t row_stride,
                         ptrdiff_t blue_stride, const uint8_t* __restrict red,
                         const uint8_t* __restrict green, const uint8_t* __restrict blue, int width,
                         uint8_t* __restrict out) {
  constexpr int kFractionBits = 4;
  constexpr int kFraction = (1 << kFractionBits) - 1;
  constexpr int kWhole = 1 << kFractionBits;
  for (int i = 0; i < width; ++i) {
    const int r = red[i];
    const int g = green[i];
    const int b = blue[i];
    const uint8_t* cell = plane + (r >> kFractionBits) + (g >> kFractionBits) * row_stride +
                          (b >> kFractionBits) * blue_stride;
    const int fr = r & kFraction;
    const int fg = g & kFraction;
    const int fb = b & kFraction;
    const auto along_red = [=](const uint8_t* p) { return (kWhole - fr) * p[0] + fr * p[1]; };
    const auto along_green = [=](const uint8_t* p) {
      return (kWhole - fg) * along_red(p) + fg * along_red(p + row_stride);
    };
    const int sum = (kWhole - fb) * along_green(cell) + fb * along_green(cell + blue_stride);
    out[i] = static_cast<uint8_t>(std::min(sum >> (3 * kFractionBits), 255));
  }
}

#ifdef PICTOR_PIXEL_LOOP_CLONES
// The two red neighbours at each of sixteen offsets, weighed: unsigned bytes times signed bytes,
// summed in pairs. The words are read `skip` bytes early (0 or 2) and shifted back.
[[gnu::target(PICTOR_AVX512_TARGET), gnu::always_inline]] inline __m512i AlongRed(
    const uint8_t* plane, __mmask16 lanes, __m512i offsets, int skip, __m512i red_weights) {
  const __m512i cells = _mm512_mask_i32gather_epi32(
      _mm512_setzero_si512(), lanes, _mm512_sub_epi32(offsets, _mm512_set1_epi32(skip)), plane, 1);
  const __m512i pairs =
      skip == 0 ? _mm512_and_si512(cells, _mm512_set1_epi32(0xffff)) : _mm512_srli_epi32(cells, 16);
  return _mm512_maddubs_epi16(pairs, red_weights);
}

// Those at the offsets and one row further, weighed in 16-bit pairs.
[[gnu::target(PICTOR_AVX512_TARGET), gnu::always_inline]] inline __m512i AlongGreen(
    const uint8_t* plane, __mmask16 lanes, __m512i offsets, __m512i rows, __m512i red_weights,
    __m512i green_weights) {
  const __m512i near = AlongRed(plane, lanes, offsets, 0, red_weights);
  const __m512i far = AlongRed(plane, lanes, _mm512_add_epi32(offsets, rows), 2, red_weights);
  return _mm512_madd_epi16(_mm512_or_si512(near, _mm512_slli_epi32(far, 16)), green_weights);
}

// The same sums, sixteen pixels at a time. One 32-bit gather at a corner brings its red neighbour
// along in the next byte, so four gathers give the eight cells. The words of the corners one row
// further start two bytes early, so that the word of a plane's last pair of cells ends on its last
// byte; those corners lie a row or more into the plane. Red is weighed with unsigned bytes times
// signed bytes summed in pairs, green with 16-bit pairs, blue as 16 times the near sum plus fb
// times the difference: all exact.
[[gnu::target(PICTOR_AVX512_TARGET)]] void LookUpPixelsAvx512(const uint8_t* plane, int row_stride,
                                                              int blue_stride, const uint8_t* red,
                                                              const uint8_t* green,
                                                              const uint8_t* blue, int width,
                                                              uint8_t* out) {
  const __m512i low_nibble = _mm512_set1_epi32(15);
  const __m512i sixteen = _mm512_set1_epi32(16);
  const __m512i rows = _mm512_set1_epi32(row_stride);
  const __m512i blues = _mm512_set1_epi32(blue_stride);
  for (int i = 0; i < width; i += 16) {
    const __mmask16 lanes =
        width - i >= 16 ? __mmask16{0xffff} : static_cast<__mmask16>((1u << (width - i)) - 1);
    const __m512i r = _mm512_cvtepu8_epi32(_mm_maskz_loadu_epi8(lanes, red + i));
    const __m512i g = _mm512_cvtepu8_epi32(_mm_maskz_loadu_epi8(lanes, green + i));
    const __m512i b = _mm512_cvtepu8_epi32(_mm_maskz_loadu_epi8(lanes, blue + i));
    const __m512i cell =
        _mm512_add_epi32(_mm512_add_epi32(_mm512_srli_epi32(r, 4),
                                          _mm512_mullo_epi32(_mm512_srli_epi32(g, 4), rows)),
                         _mm512_mullo_epi32(_mm512_srli_epi32(b, 4), blues));
    const __m512i fr = _mm512_and_si512(r, low_nibble);
    const __m512i fg = _mm512_and_si512(g, low_nibble);
    const __m512i fb = _mm512_and_si512(b, low_nibble);
    // (16 - fr) in the first byte of each word and fr in the second; (16 - fg) and fg likewise in
    // 16-bit halves.
    const __m512i red_weights =
        _mm512_or_si512(_mm512_sub_epi32(sixteen, fr), _mm512_slli_epi32(fr, 8));
    const __m512i green_weights =
        _mm512_or_si512(_mm512_sub_epi32(sixteen, fg), _mm512_slli_epi32(fg, 16));
    const __m512i near = AlongGreen(plane, lanes, cell, rows, red_weights, green_weights);
    const __m512i far =
        AlongGreen(plane, lanes, _mm512_add_epi32(cell, blues), rows, red_weights, green_weights);
    const __m512i sum = _mm512_add_epi32(_mm512_slli_epi32(near, 4),
                                         _mm512_mullo_epi32(fb, _mm512_sub_epi32(far, near)));
    const __m512i value = _mm512_min_epi32(_mm512_srli_epi32(sum, 12), _mm512_set1_epi32(255));
    _mm_mask_storeu_epi8(out + i, lanes, _mm512_cvtepi32_epi8(value));
  }
}

// The same with eight pixels at a time; the pixels short of a whole eight go the portable way.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i AlongRedAvx2(const uint8_t* plane,
                                                                        __m256i offsets, int skip,
                                                                        __m256i red_weights) {
  const __m256i cells = _mm256_i32gather_epi32(
      reinterpret_cast<const int*>(plane), _mm256_sub_epi32(offsets, _mm256_set1_epi32(skip)), 1);
  const __m256i pairs =
      skip == 0 ? _mm256_and_si256(cells, _mm256_set1_epi32(0xffff)) : _mm256_srli_epi32(cells, 16);
  return _mm256_maddubs_epi16(pairs, red_weights);
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i AlongGreenAvx2(const uint8_t* plane,
                                                                          __m256i offsets,
                                                                          __m256i rows,
                                                                          __m256i red_weights,
                                                                          __m256i green_weights) {
  const __m256i near = AlongRedAvx2(plane, offsets, 0, red_weights);
  const __m256i far = AlongRedAvx2(plane, _mm256_add_epi32(offsets, rows), 2, red_weights);
  return _mm256_madd_epi16(_mm256_or_si256(near, _mm256_slli_epi32(far, 16)), green_weights);
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i LoadEightAvx2(const uint8_t* p) {
  return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

// Returns how many pixels it looked up, a multiple of eight.
[[gnu::target("avx2")]] int LookUpPixelsAvx2(const uint8_t* plane, int row_stride, int blue_stride,
                                             const uint8_t* red, const uint8_t* green,
                                             const uint8_t* blue, int width, uint8_t* out) {
  const __m256i low_nibble = _mm256_set1_epi32(15);
  const __m256i sixteen = _mm256_set1_epi32(16);
  const __m256i rows = _mm256_set1_epi32(row_stride);
  const __m256i blues = _mm256_set1_epi32(blue_stride);
  const __m256i first_of_lanes = _mm256_setr_epi32(0, 4, 0, 0, 0, 0, 0, 0);
  int i = 0;
  for (; i + 8 <= width; i += 8) {
    const __m256i r = LoadEightAvx2(red + i);
    const __m256i g = LoadEightAvx2(green + i);
    const __m256i b = LoadEightAvx2(blue + i);
    const __m256i cell =
        _mm256_add_epi32(_mm256_add_epi32(_mm256_srli_epi32(r, 4),
                                          _mm256_mullo_epi32(_mm256_srli_epi32(g, 4), rows)),
                         _mm256_mullo_epi32(_mm256_srli_epi32(b, 4), blues));
    const __m256i fr = _mm256_and_si256(r, low_nibble);
    const __m256i fg = _mm256_and_si256(g, low_nibble);
    const __m256i fb = _mm256_and_si256(b, low_nibble);
    const __m256i red_weights =
        _mm256_or_si256(_mm256_sub_epi32(sixteen, fr), _mm256_slli_epi32(fr, 8));
    const __m256i green_weights =
        _mm256_or_si256(_mm256_sub_epi32(sixteen, fg), _mm256_slli_epi32(fg, 16));
    const __m256i near = AlongGreenAvx2(plane, cell, rows, red_weights, green_weights);
    const __m256i far =
        AlongGreenAvx2(plane, _mm256_add_epi32(cell, blues), rows, red_weights, green_weights);
    const __m256i sum = _mm256_add_epi32(_mm256_slli_epi32(near, 4),
                                         _mm256_mullo_epi32(fb, _mm256_sub_epi32(far, near)));
    const __m256i value = _mm256_min_epi32(_mm256_srli_epi32(sum, 12), _mm256_set1_epi32(255));
    // Narrowed within each 128-bit half, whose first words then hold pixels 0-3 and 4-7.
    __m256i bytes = _mm256_packus_epi32(value, value);
    bytes = _mm256_packus_epi16(bytes, bytes);
    bytes = _mm256_permutevar8x32_epi32(bytes, first_of_lanes);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm256_castsi256_si128(bytes));
  }
  return i;
}
#endif

void LookUpRow(const uint8_t* plane, ptrdiff_t row_stride, ptrdiff_t blue_stride,
               const std::array<const uint8_t*, 3>& in, int width, uint8_t* out) {
#ifdef PICTOR_PIXEL_LOOP_CLONES
  if (WidestVectorUnit() == VectorUnit::kAvx512) {
    return LookUpPixelsAvx512(plane, static_cast<int>(row_stride), static_cast<int>(blue_stride),
                              in[0], in[1], in[2], width, out);
  }
  if (WidestVectorUnit() == VectorUnit::kAvx2) {
    const int done =
        LookUpPixelsAvx2(plane, static_cast<int>(row_stride), static_cast<int>(blue_stride), in[0],
                         in[1], in[2], width, out);
    return LookUpPixels(plane, row_stride, blue_stride, in[0] + done, in[1] + done, in[2] + done,
                        width - done, out + done);
  }
#endif
  RunOnWidestVectors(
      [=] { LookUpPixels(plane, row_stride, blue_stride, in[0], in[1], in[2], width, out); });
}

// Each channel of the result is computed by a loop of its own, a task per row.
int LookUpChannels(View<const uint8_t> mixed, int side, View<const uint8_t> source,
                   const Output<uint8_t>& target) {
  const Interval columns = target.range(0);
  const ptrdiff_t row_stride = mixed.stride(1);
  const ptrdiff_t blue_stride = row_stride * side;
  for (int c : kThreeChannels) {
    RETURN_IF_FAILED(ParallelFor(target.range(1), [&](int y) {
      LookUpRow(mixed.at(0, 0, c), row_stride, blue_stride, PlanarRows(source, columns.first, y),
                columns.extent(), target.view().at(columns.first, y, c));
    }));
  }
  return kSuccess;
}

}  // namespace

int apply_3d_lookup_planar(buffer_t* input_image, buffer_t* lut, buffer_t* result) {
  Input<uint8_t> source("input_image", input_image);
  Input<uint8_t> table("lut", lut);
  Output<uint8_t> target("result", result);
  const Interval columns = Interval::FromZero(target.extent(0)).WidenedTo(kTableMinWidth);
  const Interval rows = Interval::FromZero(target.extent(1));
  const Interval table_rows = Interval::FromZero(kColorTableRows);
  source.Needs({columns, rows, kThreeChannels}).DenseRows().FixMin(0, 0).FixMin(1, 0);
  source.FixRange(2, kThreeChannels);
  table.Needs({kCells, table_rows, kThreeChannels}).FixStride(0, 3).FixStride(2, 1);
  table.FixRange(0, kCells).FixRange(1, table_rows).FixRange(2, kThreeChannels);
  target.Needs({columns, rows, kThreeChannels}).DenseRows().FixMin(0, 0);
  target.FixRange(2, kThreeChannels);

  return RunPipeline({&source, &table, &target}, [&] {
    ColorCube cube;
    RETURN_IF_FAILED(cube.Build(table.view(), kColorTableSide, PixelsOf(target)));
    return cube.Apply(source.view(), target);
  });
}

int apply_two_3d_lookup_planar(buffer_t* input_image, buffer_t* lut, float strength,
                               bool is_grayscale, buffer_t* result) {
  Input<uint8_t> source("input_image", input_image);
  Input<uint8_t> look("lut", lut);
  Output<uint8_t> target("result", result);
  const int side = look.extent(0) >> 1;
  // The look-up works pixel by pixel, so the result is not widened to whole groups of 16: a crop
  // narrower than 16 columns would otherwise fail its look, and with it the render.
  const Interval columns = target.range(0);
  const Interval table_rows(0, kCells.last + int64_t{side} * kCells.last);
  source.Needs({columns, target.range(1), kThreeChannels}).DenseRows().FixRange(2, kThreeChannels);
  look.Needs({{0, side + kCells.last}, table_rows, kThreeChannels}).FixStride(0, 3);
  target.Needs({columns, target.range(1), kThreeChannels}).DenseRows().FixRange(2, kThreeChannels);

  return RunPipeline({&source, &look, &target}, {{"strength", strength, 0.0f, 1.0f}}, [&] {
    Stage<uint8_t> mixed;
    RETURN_IF_FAILED(mixed.Allocate("interpolated_lookup", {kCells, table_rows, kThreeChannels}));
    RETURN_IF_FAILED(MixLookTables(look.view(), side, table_rows, strength, is_grayscale, mixed));
    return LookUpChannels(mixed, side, source.view(), target);
  });
}

}  // namespace pictor::pipelines
