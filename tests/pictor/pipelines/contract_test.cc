// What every pipeline promises its callers, whatever it computes: the order of its checks, their
// codes, its answers to bounds queries, and that it survives running out of memory.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "pictor/pipelines/analysis/auto_rotate.h"
#include "pictor/pipelines/analysis/box_filter.h"
#include "pictor/pipelines/analysis/gaussian_weighted_mean.h"
#include "pictor/pipelines/analysis/histograms.h"
#include "pictor/pipelines/analysis/neutral_color.h"
#include "pictor/pipelines/analysis/normalize.h"
#include "pictor/pipelines/analysis/partial_haar.h"
#include "pictor/pipelines/color/color_conversion.h"
#include "pictor/pipelines/color/color_correction.h"
#include "pictor/pipelines/color/lookup_3d.h"
#include "pictor/pipelines/color/vignette.h"
#include "pictor/pipelines/frame/status.h"
#include "pictor/pipelines/geometry/affine.h"
#include "pictor/pipelines/geometry/copy_image.h"
#include "pictor/pipelines/geometry/crop_and_rotate.h"
#include "pictor/pipelines/geometry/resize_bilinear.h"
#include "pictor/pipelines/pop/face_protection_mask.h"
#include "pictor/pipelines/pop/local_laplacians.h"
#include "pictor/pipelines/pop/pop_blender.h"
#include "pictor/pipelines/pop/pop_details.h"
#include "pictor/pipelines/pop/structure_mask.h"
#include "platform/android/host_log.h"
#include "tests/support/pipelines/allocation_watch.h"
#include "tests/support/pipelines/test_image.h"

namespace pictor::pipelines {
namespace {

using Buffers = std::vector<buffer_t*>;
using Call = std::function<int(const Buffers&)>;
constexpr int kAnyStride = 0;

// One argument of a valid call. It starts at the origin, and is exactly what the pipeline needs.
struct Shape {
  std::string name;
  std::vector<int> extents;
  int elem_size = 1;
  int x_stride = 1;  // 3 stands for interleaved channels.
};

// A change to one dimension of one argument that the pipeline refuses.
struct Refusal {
  std::string argument;
  int dimension;
  Interval range;
  int status;
  std::string reported = argument;
};

struct Entry {
  std::string name;
  Call call;
  std::vector<Shape> arguments;  // The output is the last.
  std::vector<Refusal> refusals;
};

Call TwoBuffers(int (*pipeline)(buffer_t*, buffer_t*)) {
  return [=](const Buffers& b) { return pipeline(b[0], b[1]); };
}
Call ThreeBuffers(int (*pipeline)(buffer_t*, buffer_t*, buffer_t*)) {
  return [=](const Buffers& b) { return pipeline(b[0], b[1], b[2]); };
}

Shape Photo(std::string name, int channels = 3, int x_stride = 1) {
  return {name, {24, 18, channels}, 1, x_stride};
}
Shape Plane(std::string name) { return {name, {24, 18}}; }
Shape Curve(std::string name) { return {"lut_" + name, {256}, 4}; }

std::vector<Entry> ColorEntries() {
  const Shape table = {"correct", {17, 289, 3}, 1, 3};
  const std::vector<Refusal> table_refusals = {{"correct", 0, {0, 2}, kAccessOutOfBounds},
                                               {"correct", 2, {0, 3}, kExplicitBoundsTooSmall},
                                               {"lut_final_gain", 0, {0, 254}, kAccessOutOfBounds}};
  return {
      {"rgb_to_ycbcr",
       TwoBuffers(rgb_to_ycbcr),
       {Photo("input"), Photo("f1")},
       {{"f1", 2, {0, 1}, kAccessOutOfBounds}}},
      {"grayscale_filter",
       TwoBuffers(grayscale_filter),
       {Photo("input"), Plane("grayscale")},
       {{"grayscale", 0, {0, 6}, kAccessOutOfBounds}, {"input", 2, {0, 1}, kAccessOutOfBounds}}},
      {"saturation_from_ycbcr",
       TwoBuffers(saturation_from_ycbcr),
       {Photo("input"), Plane("saturation")},
       {{"input", 2, {1, 2}, kSuccess}}},
      {"shadows_saturation_from_ycbcr",
       TwoBuffers(shadows_saturation_from_ycbcr),
       {Photo("input"), Plane("saturation")},
       {{"input", 2, {1, 2}, kAccessOutOfBounds}}},
      {"apply_3d_lookup_planar",
       ThreeBuffers(apply_3d_lookup_planar),
       {Photo("input_image"), {"lut", {17, 289, 3}, 1, 3}, Photo("result")},
       {{"result", 0, {0, 7}, kSuccess},
        {"result", 0, {0, 6}, kAccessOutOfBounds, "input_image"},
        {"result", 1, {1, 17}, kAccessOutOfBounds},
        {"input_image", 1, {-1, 17}, kConstraintViolated, "input_image.min.1"},
        {"lut", 1, {0, 289}, kConstraintViolated, "lut.extent.1"},
        {"result", 2, {0, 3}, kConstraintViolated, "result.extent.2"}}},
      {"apply_two_3d_lookup_planar",
       [](const Buffers& b) { return apply_two_3d_lookup_planar(b[0], b[1], 1, false, b[2]); },
       {Photo("input_image"), {"lut", {34, 289, 3}, 1, 3}, Photo("result")},
       {{"result", 0, {1, 15}, kSuccess},
        {"result", 0, {0, 24}, kAccessOutOfBounds, "input_image"},
        {"lut", 0, {0, 31}, kAccessOutOfBounds},
        {"input_image", 2, {0, 3}, kConstraintViolated, "input_image.extent.2"}}},
      {"color_correction_3dlut_generator",
       [](const Buffers& b) {
         return color_correction_3dlut_generator(0, 1, 1, b[0], b[1], b[2], b[3], b[4]);
       },
       {Curve("final_lift"), Curve("final_gain"), Curve("shadows_level"), Curve("highlights_level"),
        table},
       table_refusals},
      {"color_correction_3dlut_generator_v2",
       [](const Buffers& b) {
         return color_correction_3dlut_generator_v2(0, 1, 1, 0, 0, b[0], b[1], b[2], b[3], b[4],
                                                    b[5], b[6]);
       },
       {Curve("final_lift"), Curve("final_gain"), Curve("shadows_level"), Curve("highlights_level"),
        Curve("cb_translation"), Curve("cr_translation"), table},
       table_refusals},
      {"vignette_v2_filter",
       [](const Buffers& b) { return vignette_v2_filter(b[0], 0, 1, 2, b[1]); },
       {Photo("input"), Photo("f1")},
       {{"f1", 0, {0, 0}, kSuccess},
        {"f1", 0, {1, 23}, kAccessOutOfBounds},
        {"input", 0, {-1, 23}, kConstraintViolated, "input.min.0"},
        {"f1", 2, {0, 3}, kExplicitBoundsTooSmall}}},
  };
}

std::vector<Entry> GeometryEntries() {
  return {
      {"copy_image_uint8_filter",
       TwoBuffers(copy_image_uint8_filter),
       {{"copy_input", {24, 18, 3, 1}, 1, kAnyStride},
        {"copy_output", {24, 18, 3, 1}, 1, kAnyStride}},
       {{"copy_input", 3, {}, kAccessOutOfBounds}}},
      {"resize_image_bilinear",
       [](const Buffers& b) { return resize_image_bilinear(b[0], 24, 18, 3, 9, 5, 3, b[1]); },
       {Photo("input", 3, kAnyStride), {"resize_image_bilinear_output", {9, 5, 3}, 1, kAnyStride}},
       {{"resize_image_bilinear_output", 1, {0, 1}, kAccessOutOfBounds}}},
      {"affine",
       ThreeBuffers(affine),
       {Photo("input_image"), {"inv_transform", {3, 2}, 4}, Photo("f3")},
       {{"input_image", 0, {0, 0}, kAccessOutOfBounds},
        {"f3", 2, {0, 1}, kAccessOutOfBounds},
        {"f3", 2, {0, 3}, kExplicitBoundsTooSmall, "v7 in f3"}}},
      {"crop_and_rotate_uint8_planar",
       [](const Buffers& b) { return crop_and_rotate_uint8_planar(b[0], 24, 18, 0, 0, 90, b[1]); },
       {Photo("input_crop_and_rotate"), {"crop_and_rotate_result", {18, 24, 3}}},
       {{"input_crop_and_rotate", 0, {1, 24}, kAccessOutOfBounds}}},
  };
}

std::vector<Entry> AnalysisEntries() {
  return {
      {"image_histogram",
       [](const Buffers& b) { return image_histogram(b[0], 24, 18, b[1]); },
       {Photo("input"), {"hist", {256, 3}, 4}},
       {{"hist", 1, {0, 1}, kAccessOutOfBounds}}},
      {"single_channel_image_histogram",
       [](const Buffers& b) { return single_channel_image_histogram(b[0], 24, 18, b[1]); },
       {Plane("input"), {"hist", {256}, 4}},
       {{"hist", 0, {0, 254}, kAccessOutOfBounds}}},
      {"skin_tone_histogram",
       [](const Buffers& b) { return skin_tone_histogram(b[0], -1, -1, 99, 99, b[1]); },
       {Photo("input"), {"hist", {256, 2}, 4}},
       {{"hist", 1, {0, 2}, kExplicitBoundsTooSmall, "c in hist"},
        {"hist", 0, {0, 256}, kExplicitBoundsTooSmall, "v in hist"}}},
      {"normalize_filter",
       TwoBuffers(normalize_filter),
       {Photo("input"), Photo("result")},
       {{"result", 0, {0, 24}, kAccessOutOfBounds, "input"},
        {"result", 2, {1, -1}, kAllocationTooLarge, "current_black"}}},
      {"box_filter_grayscale",
       [](const Buffers& b) { return box_filter_grayscale(b[0], 5, b[1]); },
       {Photo("input", 1), Photo("vert", 1)},
       {{"vert", 0, {0, 14}, kAccessOutOfBounds},
        {"vert", 1, {0, 2}, kAccessOutOfBounds},
        {"input", 0, {1, 24}, kAccessOutOfBounds},
        {"vert", 2, {0, 1}, kExplicitBoundsTooSmall}}},
      {"gaussian_weighted_mean",
       [](const Buffers& b) { return gaussian_weighted_mean(b[0], 3, 3, b[1]); },
       {Photo("input"), {"result", {1}, 4}},
       {{"input", 1, {1, 18}, kAccessOutOfBounds}, {"result", 0, {0, 1}, kExplicitBoundsTooSmall}}},
      {"auto_rotate_no_resampling",
       TwoBuffers(auto_rotate_no_resampling),
       {Photo("input_image"), {"f28", {1, 1}, 4}},
       {{"input_image", 0, {}, kAccessOutOfBounds}}},
      {"partial_haar_filter_2_levels",
       TwoBuffers(partial_haar_filter_2_levels),
       {Photo("input", 3, kAnyStride), {"iter2_next_result", {12, 9, 3}, 2, kAnyStride}},
       {{"input", 1, {0, 0}, kAccessOutOfBounds},
        {"iter2_next_result", 0, {0, 6}, kAccessOutOfBounds},
        {"iter2_next_result", 2, {0, 3}, kExplicitBoundsTooSmall}}},
      {"compute_neutral_color_filter",
       ThreeBuffers(kelvra_editing_algorithms_awb_compute_neutral_color_filter),
       {Photo("image_param", 3, kAnyStride),
        {"model_f_param", {128, 128, 2}, 4},
        {"neutral_color", {3}, 4}},
       {{"image_param", 0, {}, kExplicitBoundsTooSmall, "lin_camera_rgb"},
        {"model_f_param", 2, {0, 0}, kAccessOutOfBounds},
        {"neutral_color", 0, {0, 3}, kExplicitBoundsTooSmall}}},
  };
}

std::vector<Entry> PopEntries() {
  std::vector<Entry> entries = {
      {"pop_blender",
       [](const Buffers& b) { return pop_blender(b[0], b[1], 0, 2, b[2]); },
       {Photo("input"), Photo("pop_and_face_mask", 4), Photo("result")},
       {{"input", 0, {0, 2}, kAccessOutOfBounds},
        {"result", 0, {0, 22}, kAccessOutOfBounds},
        {"result", 0, {0, 24}, kExplicitBoundsTooSmall, "x in result"}}},
      {"pop_details",
       [](const Buffers& b) { return pop_details(b[0], true, 7, 2.25f, b[1]); },
       {Photo("input"), Photo("result")},
       {{"input", 0, {0, 14}, kAccessOutOfBounds},
        {"input", 1, {}, kAccessOutOfBounds},
        {"result", 0, {17, 23}, kAccessOutOfBounds},
        {"result", 1, {3, 17}, kAccessOutOfBounds}}},
      {"pop_face_protection_mask",
       [](const Buffers& b) { return pop_face_protection_mask(24, 18, b[0], 2, b[1]); },
       {{"face_bounding_boxes", {4, 2}, 4}, Plane("mask")},
       {{"face_bounding_boxes", 1, {0, 0}, kAccessOutOfBounds},
        {"mask", 1, {0, 18}, kExplicitBoundsTooSmall, "y in mask"}}},
      {"structure_mask",
       [](const Buffers& b) { return structure_mask(b[0], b[1], 9, 12, b[2]); },
       {Plane("face_mask"), Photo("input"), Plane("f225")},
       {{"f225", 0, {0, 2}, kAccessOutOfBounds}, {"face_mask", 0, {-1, 23}, kAccessOutOfBounds}}},
  };
  for (LocalLaplacians member : kLocalLaplacianFamily) {
    entries.push_back(
        {"local_laplacians_" + std::to_string(member.remapping_level) + "_" +
             std::to_string(member.pyramid_levels),
         [=](const Buffers& b) { return member(b[0], 24, 18, 10, 0.4f, 2, 1.5f, b[1]); },
         {Plane("input"), Plane("result")},
         {{"result", 0, {0, 14}, kAccessOutOfBounds}, {"result", 1, {0, 14}, kAccessOutOfBounds}}});
  }
  return entries;
}

// Descriptors of an entry's shapes, over memory with room for every change that the tests make.
class Contract : public ::testing::TestWithParam<Entry> {
 protected:
  Contract() {
    for (const Shape& shape : shapes_) {
      buffer_t buffer = {};
      int elements = 1;
      for (size_t d = 0; d < shape.extents.size(); ++d) {
        buffer.extent[d] = shape.extents[d];
        buffer.stride[d] = elements * (shape.x_stride == 3 ? 3 : 1);
        elements *= shape.extents[d];
      }
      if (shape.x_stride == 3) buffer.stride[2] = 1;
      buffer.elem_size = shape.elem_size;
      buffer.host = memory_.emplace_back(2 * elements * shape.elem_size, kUntouched).data();
      descriptors_.push_back(buffer);
    }
    for (buffer_t& descriptor : descriptors_) arguments_.push_back(&descriptor);
  }

  int Run() { return GetParam().call(arguments_); }

  void ExpectRefusal(int status, const std::string& reported) {
    const host::LogCapture log;
    EXPECT_EQ(Run(), status) << reported;
    EXPECT_EQ(log.entries().size(), 1u);
    EXPECT_TRUE(log.Contains(reported)) << reported;
    const std::vector<uint8_t>& output = memory_.back();
    EXPECT_EQ(std::count(output.begin(), output.end(), kUntouched), output.size()) << reported;
  }

  std::vector<size_t> InDescendingNameOrder() const {
    std::vector<size_t> order(shapes_.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return shapes_[a].name > shapes_[b].name; });
    return order;
  }

  static constexpr uint8_t kUntouched = 0x3C;
  const std::vector<Shape>& shapes_ = GetParam().arguments;
  std::vector<std::vector<uint8_t>> memory_;
  std::vector<buffer_t> descriptors_;
  Buffers arguments_;
};

// Faults are added from the last checked to the first, so each new one must be the one reported.
TEST_P(Contract, ChecksKindByKindInNameOrderAndNullsInArgumentOrder) {
  for (size_t i : InDescendingNameOrder()) {
    if (shapes_[i].extents.size() < 2) continue;
    if (descriptors_[i].extent[1] < 2) continue;
    descriptors_[i].stride[1] = 1 << 30;
    ExpectRefusal(kAllocationTooLarge, shapes_[i].name + " is");
  }
  for (size_t i : InDescendingNameOrder()) {
    if (shapes_[i].x_stride == kAnyStride) continue;
    descriptors_[i].stride[0] = 2;
    ExpectRefusal(kConstraintViolated, shapes_[i].name + ".stride.0");
  }
  for (size_t i : InDescendingNameOrder()) {
    descriptors_[i].elem_size = 3;
    const std::string role = i + 1 == shapes_.size() ? "Output" : "Input";
    ExpectRefusal(kBadElementSize, role + " buffer " + shapes_[i].name + " ");
  }
  for (size_t i = shapes_.size(); i-- > 0;) {
    arguments_[i] = nullptr;
    ExpectRefusal(kNullBuffer, " " + shapes_[i].name + " ");
  }
}

TEST_P(Contract, RefusesShapesThatItCannotServe) {
  const std::vector<buffer_t> valid = descriptors_;
  for (const Refusal& refusal : GetParam().refusals) {
    std::copy(valid.begin(), valid.end(), descriptors_.begin());
    for (size_t i = 0; i < shapes_.size(); ++i) {
      if (shapes_[i].name != refusal.argument) continue;
      descriptors_[i].min[refusal.dimension] = refusal.range.first;
      descriptors_[i].extent[refusal.dimension] = refusal.range.extent();
    }
    if (refusal.status != kSuccess) {
      ExpectRefusal(refusal.status, refusal.reported);
    } else {
      EXPECT_EQ(Run(), kSuccess);
      std::fill(memory_.back().begin(), memory_.back().end(), kUntouched);
    }
  }
}

TEST_P(Contract, AnswersAQueryWithTheRegionsOfTheValidCall) {
  std::vector<buffer_t> expected = descriptors_;
  // The one input that is needed only in part: its luma plane is not read.
  if (GetParam().name == "saturation_from_ycbcr") {
    expected[0].min[2] = 1;
    expected[0].extent[2] = 2;
  }
  for (buffer_t& descriptor : descriptors_) {
    descriptor.host = nullptr;
    descriptor.elem_size = descriptor.stride[0] = 0;
  }
  const AllocationWatch watch;
  ASSERT_EQ(Run(), kSuccess);
  EXPECT_EQ(watch.requests(), 0);
  for (size_t i = 0; i < shapes_.size(); ++i) {
    EXPECT_EQ(RegionOf(descriptors_[i]), RegionOf(expected[i])) << shapes_[i].name;
    EXPECT_EQ(descriptors_[i].elem_size, expected[i].elem_size);
    EXPECT_EQ(descriptors_[i].stride[0], expected[i].stride[0]);
    if (shapes_[i].x_stride != 3) {
      EXPECT_EQ(descriptors_[i].stride[2], expected[i].stride[2]);
    }
  }
}

TEST_P(Contract, ReportsEachFailedAllocationAndLeaksNothing) {
  EXPECT_EQ(FirstMishandledAllocation([&] { return Run(); }), "");
}

std::string EntryName(const ::testing::TestParamInfo<Entry>& info) { return info.param.name; }
void PrintTo(const Entry& entry, std::ostream* out) { *out << entry.name; }

INSTANTIATE_TEST_SUITE_P(Color, Contract, ::testing::ValuesIn(ColorEntries()), EntryName);
INSTANTIATE_TEST_SUITE_P(Geometry, Contract, ::testing::ValuesIn(GeometryEntries()), EntryName);
INSTANTIATE_TEST_SUITE_P(Analysis, Contract, ::testing::ValuesIn(AnalysisEntries()), EntryName);
INSTANTIATE_TEST_SUITE_P(Pop, Contract, ::testing::ValuesIn(PopEntries()), EntryName);

TEST(NarrowQueries, AreWidenedDownwardsUnlessTheMinimumIsFixedOrTheResultFollowsTheCrop) {
  buffer_t input = {};
  buffer_t output = QueryOf({{5, 11}, {2, 3}});
  EXPECT_EQ(grayscale_filter(&input, &output), kSuccess);
  EXPECT_EQ(RegionOf(input), "4..11 x 2..3 x 0..2");
  EXPECT_EQ(box_filter_grayscale(&input, 5, &output), kSuccess);
  EXPECT_EQ(RegionOf(output), "-4..11 x 0..3 x 0..0");

  buffer_t table = {};
  output = QueryOf({{0, 6}, {0, 3}});
  EXPECT_EQ(apply_3d_lookup_planar(&input, &table, &output), kConstraintsShrinkRegion);
  EXPECT_EQ(vignette_v2_filter(&input, 0, 0, 1, &output), kSuccess);
  EXPECT_EQ(RegionOf(input), "0..6 x 0..3 x 0..2");
}

TEST(Parameters, AreRefusedJustOutsideTheirRanges) {
  ByteImage photo(16, 16, 3), pop(16, 16, 4), look(34, 289, 3, Storage::kInterleaved);
  ByteImage result = photo;
  buffer_t *in = photo.buffer(), *out = result.buffer();
  const struct {
    std::function<int(float)> call;
    float min, max;
  } parameters[] = {
      {[&](float v) { return apply_two_3d_lookup_planar(in, look.buffer(), v, true, out); }, 0, 1},
      {[&](float v) { return vignette_v2_filter(in, v, 0, 1, out); }, 0, 1},
      {[&](float v) { return vignette_v2_filter(in, 0, v, 1, out); }, 0, 1},
      {[&](float v) { return vignette_v2_filter(in, 0, 0, v, out); }, 0.2f, 2},
      {[&](float v) { return pop_blender(in, pop.buffer(), v, 1, out); }, 0, 2},
      {[&](float v) { return pop_blender(in, pop.buffer(), 1, v, out); }, 0, 2},
      {[&](float v) { return pop_details(in, true, 7, v, out); }, 0, 3.40282347e38f},
  };
  for (const auto& [call, min, max] : parameters) {
    EXPECT_EQ(call(min), kSuccess);
    EXPECT_EQ(call(max), kSuccess);
    EXPECT_EQ(call(std::nextafter(min, -INFINITY)), kParameterTooSmall);
    EXPECT_EQ(call(std::nextafter(max, INFINITY)), kParameterTooLarge);
    EXPECT_EQ(call(NAN), kParameterTooLarge);
  }
  EXPECT_EQ(pop_details(in, true, 3, 1, out), kParameterTooSmall);
  EXPECT_EQ(pop_details(in, true, 10, 1, out), kParameterTooLarge);
  EXPECT_EQ(pop_face_protection_mask(16, -1, TestImage<float>(4).buffer(), 0, out),
            kParameterTooSmall);
}

}  // namespace
}  // namespace pictor::pipelines
