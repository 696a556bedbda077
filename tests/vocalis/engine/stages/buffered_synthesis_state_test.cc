#include "vocalis/engine/stages/buffered_synthesis_state.h"

#include <gmock/gmock.h>

namespace speech::tts {
namespace {

using testing::ElementsAre;

TEST(BufferedSynthesisState, TheOverflowOfAFrameOpensTheNextPiece) {
  int16_t piece[4] = {};
  BufferedSynthesisState state;
  ASSERT_TRUE(state.Init(4, 3, piece));
  EXPECT_FALSE(state.CarryOver(false));
  EXPECT_FALSE(state.AddSamples({1.9f, -2.9f, 1e9f}, /*last=*/false));
  EXPECT_TRUE(state.AddSamples({4, 5, 6}, /*last=*/false));
  EXPECT_THAT(piece, ElementsAre(1, -2, 32767, 4));

  EXPECT_TRUE(state.CarryOver(true));
  EXPECT_TRUE(state.AddSamples({7}, /*last=*/true));
  EXPECT_THAT(std::vector(piece, piece + state.filled()), ElementsAre(5, 6, 7));
  state.CarryOver(true);
  EXPECT_EQ(state.filled(), 0);
}

TEST(BufferedSynthesisState, RefusesSizesThatCannotWork) {
  int16_t piece[2] = {};
  BufferedSynthesisState state;
  EXPECT_FALSE(state.Init(0, 1, piece));
  EXPECT_FALSE(state.Init(-1, 1, piece));
  ASSERT_TRUE(state.Init(2, 1, piece));
  EXPECT_FALSE(state.AddSamples({1, 2}, /*last=*/true));
  EXPECT_EQ(state.filled(), 0);
}

}  // namespace
}  // namespace speech::tts
