#include "vocalis/synthesis/hmm/alignment/track_alignment.h"

#include <gmock/gmock.h>

#include "tests/support/engine_log/engine_log_capture.h"

namespace speech::fenra::hmm {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

Track Frames(const std::vector<std::vector<float>>& frames) {
  Track track;
  track.Resize(static_cast<int>(frames.size()), static_cast<int>(frames[0].size()));
  for (size_t t = 0; t < frames.size(); ++t) {
    for (size_t k = 0; k < frames[t].size(); ++k) track.Value(t, k) = frames[t][k];
  }
  return track;
}

std::vector<float> Row(const Track& track, int frame) {
  std::vector<float> row;
  for (int k = 0; k < track.num_channels(); ++k) row.push_back(track.Value(frame, k));
  return row;
}

// Frames pointing in clearly different directions.
const std::vector<std::vector<float>> kDirections = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}};

TEST(TrackAlignmentTest, IdenticalTracksAlignOnTheDiagonal) {
  const Track track = Frames(kDirections);
  Track output;
  std::vector<unsigned> map;
  ASSERT_TRUE(DynamicTimeWarping(track, track, &output, &map));
  EXPECT_THAT(map, ElementsAre(0, 1, 2, 3));
  for (int t = 0; t < 4; ++t) EXPECT_EQ(Row(output, t), kDirections[t]);
}

TEST(TrackAlignmentTest, StretchedSourceFramesMapToTheirOriginals) {
  // The source holds each target frame twice, but the last one once.
  const Track target = Frames(kDirections);
  const Track source = Frames({kDirections[0], kDirections[0], kDirections[1], kDirections[1],
                               kDirections[2], kDirections[2], kDirections[3]});
  Track output;
  std::vector<unsigned> map;
  ASSERT_TRUE(DynamicTimeWarping(target, source, &output, &map));
  ASSERT_EQ(map.size(), 4u);
  for (int j = 0; j < 4; ++j) EXPECT_EQ(Row(output, j), kDirections[j]) << j;
  EXPECT_EQ(map[3], 6u);  // The last pair of frames is on the path.

  // SelectRows follows a map: the source along it is the output.
  Track selected = source;
  EXPECT_TRUE(SelectRows(map, &selected));
  ASSERT_EQ(selected.num_frames(), 4);
  for (int j = 0; j < 4; ++j) EXPECT_EQ(Row(selected, j), Row(output, j));
}

TEST(TrackAlignmentTest, ASingleFrameMapsToTheLastSourceFrame) {
  Track output;
  std::vector<unsigned> map;
  ASSERT_TRUE(DynamicTimeWarping(Frames({{1, 2}}), Frames({{1, 2}}), &output, &map));
  EXPECT_THAT(map, ElementsAre(0));
  ASSERT_TRUE(DynamicTimeWarping(Frames({{1, 0}}), Frames({{0, 1}, {1, 0}}), &output, &map));
  EXPECT_THAT(map, ElementsAre(1));
  EXPECT_THAT(Row(output, 0), ElementsAre(1, 0));
}

TEST(TrackAlignmentTest, RefusesAFrequencyWarpAndAnEmptySource) {
  EngineLogCapture log;
  Track output;
  std::vector<unsigned> map;
  EXPECT_FALSE(DynamicTimeWarping(Frames(kDirections), Frames(kDirections), &output, &map, false));
  EXPECT_THAT(log.Take(), HasSubstr("Dynamic frequency warping not implemented"));
  EXPECT_THAT(map, ElementsAre(0, 0, 0, 0));
  EXPECT_FALSE(DynamicTimeWarping(Frames(kDirections), Track(), &output, &map));
  // Frames of zeros have no similarity, but still align.
  EXPECT_TRUE(DynamicTimeWarping(Frames({{0, 0}, {0, 0}}), Frames({{0, 0}}), &output, &map));
  EXPECT_THAT(map, ElementsAre(0, 0));
}

TEST(TrackAlignmentTest, AppendsDeltasAndKeepsUnvoicedMarkers) {
  Track track = Frames({{1, 10}, {2, kUnvoicedMarker}, {4, 30}, {8, 40}});
  ASSERT_TRUE(AppendDynamicFeatures(&track));
  ASSERT_EQ(track.num_channels(), 6);
  // Statics, deltas (x[t+1] - x[t-1]) / 2 and delta-deltas x[t-1] - 2 x[t] + x[t+1], with the
  // frames beyond the ends left out.
  EXPECT_THAT(Row(track, 0), ElementsAre(1, 10, 1, kUnvoicedMarker, 0, kUnvoicedMarker));
  EXPECT_THAT(Row(track, 1),
              ElementsAre(2, kUnvoicedMarker, 1.5f, kUnvoicedMarker, 1, kUnvoicedMarker));
  EXPECT_THAT(Row(track, 2), ElementsAre(4, 30, 3, kUnvoicedMarker, 2, kUnvoicedMarker));
  EXPECT_THAT(Row(track, 3), ElementsAreArray({8.0f, 40.0f, -2.0f, -15.0f, -12.0f, -50.0f}));
}

}  // namespace
}  // namespace speech::fenra::hmm
