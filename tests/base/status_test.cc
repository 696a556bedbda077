#include "base/status.h"

#include <gmock/gmock.h>

#include "base/make_error.h"
#include "base/packet.h"
#include "base/static_map.h"
#include "platform/android/host_log.h"

namespace util {
namespace {

using testing::EndsWith;
using testing::MatchesRegex;

TEST(Status, NamesItsSpaceAndCode) {
  EXPECT_EQ(Status(0, "ignored").ToString(), "OK");
  EXPECT_EQ(Status(3, "m").ToString(), "generic::invalid_argument: m");
  EXPECT_EQ(Status(20, "m").ToString(), "generic::unknown: m");
  EXPECT_EQ(Status(25, "m").ToString(), "generic::25: m");
  EXPECT_EQ(Status(25, "").CanonicalCode(), error::UNKNOWN);
}

TEST(ErrorStream, LogsAtTheSeverityThatTheThreadChose) {
  for (auto [setting, priority] : {std::pair{1, 0}, {0, 4}, {-1, 5}, {-2, 6}}) {
    host::LogCapture log;
    ThreadErrorLogSetting() = setting;
    EXPECT_EQ((MakeErrorStream("f", 1, error::ABORTED) << "n=" << 3).GetStatus().message(), "n=3");
    EXPECT_EQ(log.entries().empty() ? 0 : log.entries()[0].priority, priority);
  }
}

TEST(ErrorStream, MisuseIsLoggedAndStillGivesAnError) {
  host::LogCapture log;
  const Status status = MakeErrorStream("f", 9, error::OK).GetStatus();
  EXPECT_EQ(status.ToString(), "generic::unknown: Error without message at f:9");
  EXPECT_TRUE(log.Contains("Cannot create error with status OK"));
  MakeErrorStream("f", 9, error::ABORTED) << "lost";
  EXPECT_TRUE(log.Contains("MakeErrorStream destructed without getting Status: f:9 lost"));
}

TEST(StaticMapDeathTest, ASecondDefinitionNamesBothPlaces) {
  base::StaticMap<int, char> map;
  map.RegisterStaticValue(3, "here", 'a');
  EXPECT_EQ(*map.GetValue(3), 'a');
  EXPECT_EQ(map.GetValue(4), nullptr);
  EXPECT_DEATH(map.RegisterStaticValue(3, "there", 'b'),
               "redefine value for key 3, that has been defined at here, at there");
}

TEST(PacketDeathTest, GivesItsPayloadOnlyAsItsOwnType) {
  const morvane::Packet packet = morvane::Adopt(std::make_unique<int>(4));
  EXPECT_EQ(packet.Get<int>(), 4);
  EXPECT_EQ(packet.timestamp(), morvane::Packet::kUnsetTimestamp);
  EXPECT_THAT(packet.CheckPacketType<float>().message(),
              MatchesRegex("RET_CHECK failure \\(base/packet\\.h:[0-9]+\\) holder_->As<T>\\(\\) "
                           "!= nullptr The Packet stores 'int', but 'float' was requested\\."));
  const Status empty = morvane::Packet().CheckPacketType<int>();
  EXPECT_EQ(empty.code(), error::INTERNAL);
  EXPECT_THAT(empty.message(),
              MatchesRegex("RET_CHECK failure \\(base/packet\\.h:[0-9]+\\) !IsEmpty\\(\\) Got an "
                           "empty Packet but expected it to be of type int"));
  EXPECT_DEATH(morvane::Packet().Get<int>(), "Packet::Get\\(\\) failed: RET_CHECK .* empty Packet");
}

}  // namespace
}  // namespace util
