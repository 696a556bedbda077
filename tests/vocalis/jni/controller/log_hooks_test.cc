#include "vocalis/jni/controller/log_hooks.h"

#include <gmock/gmock.h>
#include <google/protobuf/stubs/logging.h>

#include "platform/android/host_log.h"
#include "vocalis/framework/log/engine_log.h"

namespace speech::tts {
namespace {

using testing::ElementsAre;
using testing::FieldsAre;
using testing::HasSubstr;

TEST(LogHooks, EachLevelReachesThePlatformLogAtItsPriority) {
  InstallLogHooks();
  const host::LogCapture log;
  for (const int level : {-1, 0, 4}) fenra::FenraLogSink(level, "engine");
  GOOGLE_LOG(INFO) << "dropped";
  GOOGLE_LOG(WARNING) << "odd";
  GOOGLE_LOG(ERROR) << "wrong";
  EXPECT_THAT(
      log.entries(),
      ElementsAre(FieldsAre(3, "fenra", "engine"), FieldsAre(2, "fenra", "engine"),
                  FieldsAre(6, "fenra", "engine"), FieldsAre(5, "native", HasSubstr(" - odd")),
                  FieldsAre(6, "native", HasSubstr(" - wrong"))));
  EXPECT_DEATH(GOOGLE_LOG(FATAL) << "broken", " - broken");
}

}  // namespace
}  // namespace speech::tts
