#include "vocalis/engine/text/normalization.h"

#include <gmock/gmock.h>

#include <cstdio>

#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/fake_jvm/fake_jvm.h"

namespace speech::tts {
namespace {

using test_support::FakeJvm;
using testing::HasSubstr;

TEST(Normalization, CallsTheFormsMethodAndDetachesAgain) {
  const FakeJvm jvm([](auto& method, auto& text) { return method + ":" + text; });
  std::string text("a\0b", 3);
  EXPECT_TRUE(NormalizeNfc(text, &text));
  EXPECT_TRUE(NormalizeNfkc(text, &text));
  EXPECT_EQ(text, "normalizeNFKC:normalizeNFC:" + std::string("a\0b", 3));
  EXPECT_FALSE(FakeJvm::ThreadIsInUse());
}

TEST(Normalization, AnExceptionIsAFailureAndIsCleared) {
  const FakeJvm jvm([](auto&, auto&) { return std::nullopt; });
  fenra::EngineLogCapture log;
  std::string out = "kept";
  EXPECT_FALSE(NormalizeNfc("a", &out));
  EXPECT_EQ(out, "kept");
  EXPECT_THAT(log.Take(), HasSubstr("] Failed to call static string method normalizeNFC"));
  EXPECT_FALSE(FakeJvm::ThreadIsInUse());
}

TEST(Normalization, ARefusedAttachmentReportsWhereTheEnvironmentWasToGo) {
  { const FakeJvm jvm; }  // Records the virtual machine, which then refuses every thread.
  fenra::EngineLogCapture log;
  std::string out;
  EXPECT_FALSE(NormalizeNfc("a", &out));
  ASSERT_NE(FakeJvm::LastAttachSlot(), nullptr);
  char expected[64];
  snprintf(expected, sizeof expected, "Could not attach thread to JVM (rc: -1, env: %p)",
           FakeJvm::LastAttachSlot());
  EXPECT_THAT(log.Take(), HasSubstr(expected));
}

TEST(Normalization, FailsWhenNoVirtualMachineTakesTheThread) {
  fenra::EngineLogCapture log;
  std::string out;
  EXPECT_FALSE(NormalizeNfc("a", &out));
  EXPECT_THAT(log.Take(), testing::AnyOf(HasSubstr("No virtual machine found!"),
                                         HasSubstr("Could not attach thread to JVM (rc: -1")));
}

}  // namespace
}  // namespace speech::tts
