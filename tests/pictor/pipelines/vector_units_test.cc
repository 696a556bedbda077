// The pixel loops compiled for each vector unit give the same bytes as the portable form.
#include <gtest/gtest.h>

#include <functional>

#include "pictor/pipelines/color/lookup_3d.h"
#include "pictor/pipelines/color/vignette.h"
#include "pictor/pipelines/frame/vector_unit.h"
#include "pictor/pipelines/pop/pop_blender.h"
#include "tests/support/pipelines/test_image.h"

namespace pictor::pipelines {
namespace {

// Wider than a run of pixels and no multiple of any vector's lanes, with so many pixels that the
// colour tables are summed along blue; the first few rows alone are too few for that.
constexpr int kWidth = 1001;
constexpr int kHeight = 70;
constexpr int kFewRows = 5;

class VectorUnits : public testing::Test {
 protected:
  ~VectorUnits() override { LimitVectorUnit(VectorUnit::kAvx512); }

  // Compares the results of `render`, `rows` high, under each unit with the widest one's.
  static void ExpectSame(const std::function<int(buffer_t*)>& render, int rows = kHeight) {
    std::vector<ByteImage> results;
    for (VectorUnit unit : {VectorUnit::kAvx512, VectorUnit::kAvx2, VectorUnit::kBaseline}) {
      LimitVectorUnit(unit);
      results.emplace_back(kWidth, rows, 3);
      EXPECT_EQ(render(results.back().buffer()), 0);
    }
    for (size_t i = 1; i < results.size(); ++i) {
      EXPECT_EQ(results[i].Mismatch([&](int x, int y, int c) { return results[0](x, y, c); }), "")
          << "unit " << i;
    }
  }

  ByteImage photo_ = ByteImage(kWidth, kHeight, 3).Randomize(1);
};

TEST_F(VectorUnits, GiveTheSameVignette) {
  // Some grey pixels among the colours.
  ByteImage photo = ByteImage(kWidth, kHeight, 3).Generate([&](int x, int y, int c) {
    return x % 7 == 0 ? photo_(x, y, 0) : photo_(x, y, c);
  });
  // Rows that cross the bright disc, the ring and the dark outside, about centres off and on a
  // column.
  for (float center_x : {0.4f, 0.5f}) {
    for (float diameter : {0.2f, 0.7f, 2.0f}) {
      ExpectSame([&](buffer_t* out) {
        return vignette_v2_filter(photo.buffer(), center_x, 0.5f, diameter, out);
      });
    }
  }
}

TEST_F(VectorUnits, GiveTheSameColorTablesAndLooks) {
  ByteImage table = ByteImage(17, 289, 3, Storage::kInterleaved).Randomize(2);
  ByteImage look = ByteImage(34, 289, 3, Storage::kInterleaved).Randomize(3);
  for (int rows : {kFewRows, kHeight}) {
    ExpectSame(
        [&](buffer_t* out) { return apply_3d_lookup_planar(photo_.buffer(), table.buffer(), out); },
        rows);
    for (bool is_grayscale : {false, true}) {
      ExpectSame(
          [&](buffer_t* out) {
            return apply_two_3d_lookup_planar(photo_.buffer(), look.buffer(), 0.3f, is_grayscale,
                                              out);
          },
          rows);
    }
  }
}

TEST_F(VectorUnits, GiveTheSamePop) {
  ByteImage pop = ByteImage(kWidth, kHeight, 4).Randomize(4);
  for (const auto& strengths : {std::pair{0.4f, 2.0f}, {0.4f, 0.0f}, {1.5f, 0.7f}}) {
    ExpectSame([&](buffer_t* out) {
      return pop_blender(photo_.buffer(), pop.buffer(), strengths.first, strengths.second, out);
    });
  }
}

}  // namespace
}  // namespace pictor::pipelines
