#include "pictor/pipelines/pop/structure_mask.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "pictor/pipelines/pop/gabor_bank.h"
#include "tests/support/pipelines/allocation_watch.h"
#include "tests/support/pipelines/loop_watch.h"
#include "tests/support/pipelines/test_image.h"

namespace pictor::pipelines {
namespace {

using ::testing::Each;
using ::testing::ElementsAreArray;
using Floats = TestImage<float>;

ByteImage Mask(ByteImage faces, ByteImage photo, int width, int height) {
  ByteImage mask(photo.range(0).extent(), photo.range(1).extent());
  EXPECT_EQ(structure_mask(faces.buffer(), photo.buffer(), height, width, mask.Fill(9).buffer()),
            0);
  return mask;
}

// The whole-image steps of the mask, one plain function each.

template <class Image, class Blend>
ByteImage Resample(const Image& in, int axis, int size, Blend blend) {
  const float scale = float(in.range(axis).last) / float(size - 1);
  ByteImage out(axis == 0 ? size : in.range(0).extent(), axis == 1 ? size : in.range(1).extent());
  return out.Generate([&](int x, int y, int) {
    const float position = (axis == 0 ? x : y) * scale;
    const int i = int(position);
    return axis == 0 ? blend(in.Clamped(i, y), in.Clamped(i + 1, y), position - i)
                     : blend(in.Clamped(x, i), in.Clamped(x, i + 1), position - i);
  });
}

int BlendBytes(int a, int b, float fraction) { return PlainBlend(a, b, int(fraction * 255)); }

Floats Correlate(const Floats& in, int axis, const FilterTaps& filter) {
  return Floats(in).Generate([&](int x, int y, int) {
    float sum = 0;
    for (int k = -filter.radius; k <= filter.radius; ++k) {
      sum += filter.taps[k + filter.radius] * in.Clamped(x + k * (1 - axis), y + k * axis);
    }
    return sum;
  });
}

ByteImage PlainMask(const ByteImage& faces, const ByteImage& photo, int width, int height) {
  const auto shrink = [&](const ByteImage& image) {
    return Resample(Resample(image, 0, width, BlendBytes), 1, height, BlendBytes);
  };
  const ByteImage small_faces = shrink(faces);
  const ByteImage gray = shrink(ByteImage(photo).Generate([&](int x, int y, int) {
    return photo(x, y, 0) * 0.212656f + photo(x, y, 1) * 0.715158f + photo(x, y, 2) * 0.0721856f;
  }));
  const Floats signal = Floats(width, height).Generate([&](int x, int y, int) {
    return gray(x, y) * 0.00784313772f - 1;
  });
  Floats response(width, height);
  for (int wavelength : {5, 6, 4}) {
    const GaborScale& bank = kGaborBank[wavelength - 4];
    for (int axis : {0, 1}) {
      const Floats e = Correlate(Correlate(signal, axis, bank.even), 1 - axis, bank.envelope);
      const Floats o = Correlate(Correlate(signal, axis, bank.odd), 1 - axis, bank.envelope);
      response.Generate([&](int x, int y, int) {
        return std::max(response(x, y), (wavelength + 1) * (e(x, y) * e(x, y) + o(x, y) * o(x, y)));
      });
    }
  }
  response.Generate([&](int x, int y, int) {
    return std::max(std::min(response(x, y) * 465000, 255.0f) - small_faces(x, y), 0.0f);
  });
  FilterTaps box = {7};
  std::fill_n(box.taps, 15, 0.06666667f);
  Floats smooth = Correlate(Correlate(response, 0, box), 1, box);
  smooth.Generate([&](int x, int y, int) { return smooth(x, y) * smooth(x, y) * 0.00392156886f; });
  const ByteImage wide = Resample(smooth, 0, photo.range(0).extent(),
                                  [](float a, float b, float f) { return f * b + (1 - f) * a; });
  return Resample(wide, 1, photo.range(1).extent(), BlendBytes);
}

TEST(StructureMask, EqualsThePlainStepsWholeAndInTiles) {
  // Faint noise, so that the response lies between its floor and its cap.
  ByteImage photo = ByteImage(101, 171, 3, Storage::kRowPlanar).Randomize(1, 110, 140);
  ByteImage faces = ByteImage(33, 21).Randomize(2, 0, 40);
  for (auto [width, height] : {std::pair{50, 86}, {101, 171}, {5, 60}}) {
    const ByteImage expected = PlainMask(faces, photo, width, height);
    EXPECT_GT(*std::max_element(expected.pixels().begin(), expected.pixels().end()), 20);
    EXPECT_EQ(Mask(faces, photo, width, height).Mismatch(expected), "");
    ByteImage tile = ByteImage(5, 9).MoveTo(20, 80);
    ASSERT_EQ(structure_mask(faces.buffer(), photo.buffer(), height, width, tile.buffer()), 0);
    EXPECT_EQ(tile.Mismatch(expected), "");
  }
}

TEST(StructureMask, IsHighOnFineStripesAndZeroOnFlatAreasAndFaces) {
  const ByteImage no_faces(1, 1);
  const ByteImage stripes =
      ByteImage(60, 40, 3).Generate([](int x, int, int) { return x % 4 < 2 ? 90 : 150; });
  EXPECT_THAT(Mask(no_faces, stripes, 60, 40).pixels(), Each(::testing::Ge(254)));
  EXPECT_THAT(Mask(ByteImage(3, 3).Fill(255), stripes, 60, 40).pixels(), Each(0));
  for (int level : {0, 255}) {
    EXPECT_THAT(Mask(no_faces, ByteImage(60, 40, 3).Fill(level), 30, 20).pixels(), Each(0));
  }
}

TEST(StructureMask, RaisesAWorkingSideBelowTwoToTwo) {
  const ByteImage photo = ByteImage(90, 16, 3).Randomize(3, 110, 140);
  for (int height : {0, 1}) {
    EXPECT_EQ(
        Mask(ByteImage(1, 1), photo, 45, height).Mismatch(PlainMask(ByteImage(1, 1), photo, 45, 2)),
        "");
  }
  EXPECT_THAT(Mask(ByteImage(1, 1), ByteImage(8, 1, 3), 8, 1).pixels(), Each(0));
}

TEST(StructureMask, AsksForTheRowsThatTheOutputDependsOn) {
  const struct {
    Interval rows;
    const char *faces, *photo;
  } cases[] = {{{20, 29}, "0..19 x 0..11", "0..79 x 0..59 x 0..2"},
               {{0, 0}, "0..19 x 0..4", "0..79 x 0..39 x 0..2"},
               {{59, 59}, "0..19 x 10..14", "0..79 x 22..59 x 0..2"}};
  for (const auto& known : cases) {
    buffer_t faces = QueryOf({{0, 19}, {0, 14}});
    buffer_t photo = QueryOf({{0, 79}, {0, 59}});
    buffer_t mask = QueryOf({{10, 11}, known.rows});
    ASSERT_EQ(structure_mask(&faces, &photo, 30, 40, &mask), 0);
    EXPECT_EQ(RegionOf(faces), known.faces);
    EXPECT_EQ(RegionOf(photo), known.photo);
    EXPECT_EQ(mask.min[0], 8);
  }
}

TEST(StructureMask, ComputesItsStagesForAnOutputOfNoRowsUnlessTheirRowsCross) {
  // Output row 20, none high: under a photo 60 rows high it maps to working rows 9 and 10; under
  // one 10 rows high, to rows 64 ... 62.
  for (auto [photo_height, computes] : {std::pair{60, true}, {10, false}}) {
    ByteImage photo = ByteImage(80, photo_height, 3, Storage::kRowPlanar).Randomize(1, 0, 255);
    ByteImage faces = ByteImage(20, 15).Randomize(2, 0, 40);
    ByteImage mask = ByteImage(80, 1).MoveTo(0, 20).Fill(9);
    buffer_t none = *mask.buffer();
    none.extent[1] = 0;
    const AllocationWatch allocations;
    ASSERT_EQ(structure_mask(faces.buffer(), photo.buffer(), 30, 40, &none), 0);
    EXPECT_EQ(allocations.requests() > 0, computes) << photo_height;
    EXPECT_EQ(allocations.live_blocks(), 0u);
    EXPECT_THAT(mask.pixels(), Each(9));
  }
}

TEST(StructureMask, HoldsEachStageWholeUntilItsLastReader) {
  // A working grid of 40 x 30 under a photo of 80 x 60: 16 face-mask rows, 61 photo rows and 31
  // mask rows at the photo's width are resampled.
  ByteImage photo = ByteImage(80, 60, 3, Storage::kRowPlanar).Randomize(1, 0, 255);
  ByteImage faces = ByteImage(20, 15).Randomize(2, 0, 40);
  ByteImage mask(80, 60);
  const AllocationWatch allocations;
  const LoopWatch loops;
  ASSERT_EQ(structure_mask(faces.buffer(), photo.buffer(), 30, 40, mask.buffer()), 0);

  const size_t column_map = 40 * 4 + 4, bytes = 40 * 30 + 1, floats = 40 * 30 * 4 + 4;
  std::vector<size_t> requests = {column_map, column_map, column_map, 40 * 16 + 1, bytes,
                                  column_map, column_map, column_map, 40 * 61 + 1, bytes};
  requests.insert(requests.end(), 57, floats);  // From the grey image to the smoothed mask.
  requests.insert(requests.end(), {80 * 4 + 4, 80 * 4 + 4, 80 * 4 + 4, 80 * 31 + 1});
  EXPECT_THAT(allocations.requested_bytes(), ElementsAreArray(requests));
  EXPECT_EQ(allocations.live_blocks(), 0u);
  // Eight working-grid stages and the face mask at once, while filtering wavelength 6 along y.
  EXPECT_EQ(allocations.peak_bytes(), 8 * floats + bytes);

  // A task for each row of a stage as stored: a working column in the transposed layout.
  const std::vector<int> along_x = {30, 40, 40, 30}, along_y = {40, 30, 30};
  std::vector<int> tasks = {16, 61, 30, 30};
  for (int wavelength = 0; wavelength < 3; ++wavelength) {
    for (const auto& filter : {along_x, along_x, {30}}) {
      tasks.insert(tasks.end(), filter.begin(), filter.end());
    }
    if (wavelength == 0) tasks.push_back(40);  // The transposed grey image.
    for (const auto& filter : {along_y, along_y, {30}}) {
      tasks.insert(tasks.end(), filter.begin(), filter.end());
    }
  }
  tasks.insert(tasks.end(), {30, 30, 40, 40, 30, 30, 31, 60});
  EXPECT_THAT(loops.task_counts(), ElementsAreArray(tasks));
}

TEST(GaborBank, FollowsItsGeneratingRule) {
  for (int wavelength : {4, 5, 6}) {
    const GaborScale& bank = kGaborBank[wavelength - 4];
    const double sigma = 0.6 * wavelength, step = 2 * M_PI / wavelength;
    const auto expect_taps = [&](const FilterTaps& filter, auto carrier) {
      ASSERT_EQ(filter.radius, int(3 * sigma) + 1);
      const auto shape = [&](int k) { return std::exp(-k * k / (2 * sigma * sigma)) * carrier(k); };
      double total = 0;
      for (int k : Interval(-filter.radius, filter.radius)) total += std::abs(shape(k));
      for (int k : Interval(-filter.radius, filter.radius)) {
        EXPECT_NEAR(filter.taps[k + filter.radius], shape(k) / total, 1e-7);
      }
    };
    expect_taps(bank.envelope, [](int) { return 1.0; });
    expect_taps(bank.even, [&](int k) { return std::cos(step * k); });
    expect_taps(bank.odd, [&](int k) { return -std::sin(step * k); });
  }
}

}  // namespace
}  // namespace pictor::pipelines
