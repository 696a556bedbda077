#include "vocalis/synthesis/common/wave_io.h"

#include <gmock/gmock.h>

#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/files/test_files.h"

namespace speech::fenra {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class WaveIOTest : public testing::Test {
 protected:
  WaveIOTest() { file_->getc(); }
  ~WaveIOTest() override { EXPECT_EQ(file_->tell(), 1); }

  EngineLogCapture log_;
  std::unique_ptr<tts::FileResource> file_ = test_support::OpenBytes(
      std::string("!\x34\x12\xCC\xED\xFF\x00\x80\x7F", 9), test_support::FileKind::kStream);
  std::vector<int16_t> samples_;
};

TEST_F(WaveIOTest, ReadsBothCodingsWithoutMovingTheFile) {
  EXPECT_TRUE(WaveIO().ReadAudio(4, &samples_, *file_));
  EXPECT_THAT(samples_, ElementsAre(4660, -4660));
  EXPECT_TRUE(WaveIO().ReadAudioData(1, 1, &samples_, *file_));
  EXPECT_THAT(samples_, ElementsAre(-4660));
  EXPECT_TRUE(WaveIO(kCodingMuLaw).ReadAudioData(4, 4, &samples_, *file_));
  EXPECT_THAT(samples_, ElementsAre(0, -8031, 8031, 0));
}

TEST_F(WaveIOTest, ReportsShortReadsAndUnusableCodings) {
  EXPECT_FALSE(WaveIO().ReadAudio(10, &samples_, *file_));
  EXPECT_THAT(log_.Take(), HasSubstr("only 4 out of 5 values read"));
  EXPECT_EQ(samples_.size(), 5);
  EXPECT_FALSE(WaveIO().ReadAudioData(0, -1, &samples_, *file_));
  EXPECT_FALSE(WaveIO(1).ReadAudio(2, &samples_, *file_));
  EXPECT_THAT(log_.Take(), HasSubstr("Unsupported coding type (1)"));
  EXPECT_FALSE(WaveIO(5).ReadAudio(2, &samples_, *file_));
  EXPECT_EQ(log_.Take(),
            "WaveIO:WaveIO: unknown coding type 5\nWaveIO:ReadAudioData: unknown coding type 5\n");
  EXPECT_TRUE(WaveIO().ReadAudioData(0, 1, nullptr, *file_));
  EXPECT_TRUE(WaveIO().ReadAudio(2, nullptr, *file_));
  EXPECT_THAT(log_.Take(), HasSubstr("CodecApi::ReadAudioData: empty pointer was given"));
}

TEST(ToCodingTypeTest, TakesZeroToTwoAndLeavesTheOutputAloneOtherwise) {
  const struct {
    int value;
    bool known;
  } cases[] = {{0, true}, {1, true}, {2, true}, {3, false}, {-1, false}, {INT32_MIN, false}};
  for (const auto& c : cases) {
    int coding_type = 7;
    EXPECT_EQ(ToCodingType(&coding_type, c.value), c.known) << c.value;
    EXPECT_EQ(coding_type, c.known ? c.value : 7) << c.value;
  }
}

}  // namespace
}  // namespace speech::fenra
