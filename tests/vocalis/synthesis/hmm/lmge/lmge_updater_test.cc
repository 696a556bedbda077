#include "vocalis/synthesis/hmm/lmge/lmge_updater.h"

#include <gmock/gmock.h>

#include "tests/support/linguistic/utterance_maker.h"

namespace speech::fenra::hmm {
namespace {

constexpr float kFrameShift = 0.01f;

// A frame's error counts with 1 - w, w the double weight of the frame: the product is taken in
// double, one rounding, and not after narrowing 1 - w to a float.
TEST(LmgeUpdaterTest, WeighsEachErrorByOneMinusTheDoubleWeight) {
  constexpr int kFrames = 13;
  auto utterance = test_support::MakeUtterance("a: a");
  TreeMap* uf = utterance->specifications().head()->features().GetOrCreateSubMap("uf");
  uf->SetFloat("val_duration", (12 + 0.001f) * kFrameShift);  // A join at frame 12.
  LmgeWeightFunction weights({0.1, 0.5, 0.9}, false);
  ASSERT_TRUE(weights.Build(kFrames, kFrameShift, false, utterance->specifications().head()));
  const double w = weights.weights()[12];
  ASSERT_DOUBLE_EQ(w, 0.9);

  LmgeTracks tracks;
  for (const char* name : {kSpectrumStream, kSpectrumAligned}) {
    tracks[name] = std::make_unique<Track>();
    tracks[name]->Resize(kFrames, 1);
  }
  tracks[kSpectrumStream]->Value(12, 0) = 1.0f;
  tracks[kSpectrumAligned]->Value(12, 0) = 0.3f;
  MlParameterStream spectrum;
  const LmgeStreams streams = {{kSpectrumStream, &spectrum}};
  LmgeEntries entries;
  entries[kSpectrumStream].assign(kFrames, LmgeFrameEntry{0, 0, {0.5}});
  BitVector voiced(kFrames, false);
  voiced.Set(12);

  LmgeUpdater updater(&voiced, &tracks, &streams, &weights);
  ASSERT_TRUE(updater.Accumulate(entries));
  const float diff = 1.0f - 0.3f;
  const double expected = diff * (1 - w);
  ASSERT_NE(expected, static_cast<double>(diff * static_cast<float>(1 - w)));
  EXPECT_EQ(updater.error_sums(kSpectrumAligned).at(0).at(0).at(0), expected);
}

}  // namespace
}  // namespace speech::fenra::hmm
