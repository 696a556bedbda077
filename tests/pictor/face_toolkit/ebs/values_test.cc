#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "pictor/face_toolkit/ebs/processing/command.h"
#include "pictor/face_toolkit/ebs/processing/data_carrier.h"
#include "pictor/face_toolkit/ebs/processing/job.h"
#include "pictor/face_toolkit/ebs/processing/self_test.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/ebs/values/colour.h"
#include "pictor/face_toolkit/ebs/values/complex.h"
#include "pictor/face_toolkit/ebs/values/numeric.h"
#include "pictor/face_toolkit/ebs/values/time_stamp.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

TEST(BoxTest, OnlyTheWideIntegerConverts) {
  ebs_Int64Obj wide;
  wide = ebs_FloatObj(-2.7f);
  EXPECT_TRUE(wide == ebs_Int64Obj(-2));
  EXPECT_FALSE(wide == ebs_IntObj(-2));
  EXPECT_TOOLKIT_ERROR(ebs_FloatObj() = ebs_IntObj(),
                       "objectA ): cannot convert class 'ebs_IntObj&' into 'ebs_FloatObj&'");
}

TEST(PhaseTest, TablesFollowTheTrigonometricFunctionsAllRound) {
  for (int32_t units = -32768; units < 32768; units += 37) {
    const double radians = units * M_PI / 32768;
    const ebs_Phase phase(units);
    ASSERT_NEAR(phase.sin(), std::sin(radians), 2e-5);
    ASSERT_NEAR(phase.cos(), std::cos(radians), 2e-5);
    const ebs_Phase found(3 * std::cos(radians), 3 * std::sin(radians));
    ASSERT_LE(std::abs(static_cast<int16_t>(found.angle - units)), 1);
  }
  const std::pair<ebs_Complex, int16_t> exact[] = {
      {{0, 0}, 0}, {{1, 1}, 8192}, {{-1, 0}, -32768}, {{0, -1}, -16384}, {{-1, -1}, -24576}};
  for (const auto& [point, angle] : exact) EXPECT_EQ(ebs_Phase(point).angle, angle);
  EXPECT_FLOAT_EQ(ebs_Complex(ebs_AbsPhase(2, ebs_Phase(16384))).im, 2.0000377f);
  // Text phases wrap into 16 bits however many turns they hold.
  const std::pair<const char*, int16_t> texts[] = {
      {"2.25PI", 8192}, {"-0.5PI", -16384}, {"70000PI", 0}, {"65537PI", -32768}};
  for (const auto& [text, angle] : texts) EXPECT_EQ(Parse<ebs_Phase>(text).angle, angle) << text;
  EXPECT_NO_FATAL_FAILURE(ebs_Phase(NAN, INFINITY));
}

TEST(ColourTest, HasLabelledTextAndBareBytes) {
  EXPECT_EQ(TextOf(Parse<ebs_RGBByte>("\1\2\xc8", esm_IO_BINARY)), "[r = 1, g = 2, b = 200]");
  EXPECT_EQ(BinaryOf(Parse<ebs_RGBByte>("[r = 1, g = 2, b = 200]")), "\1\2\xc8");
  EXPECT_EQ(TextOf(Parse<ebs_UVByte>("[u = 300, v = 7]")), "[u = 44, v = 7]");
}

TEST(NumericTest, SumsInOrderAndStepsTheGenerator) {
  const float terms[] = {1e8f, 1, -1e8f, 1};
  const float ones[] = {1, 1, 1, 1};
  EXPECT_EQ(ebs_dotProduct(terms, ones, 4), 1);
  const int16_t large[] = {-32768, -32768};
  EXPECT_EQ(ebs_dotProduct(large, large, 2), INT32_MIN);

  uint32_t state = 0;
  for (int i = 0; i < 10000; ++i) state = ebs_random(state);
  EXPECT_EQ(state, 1043618065);  // the generator's published check value
  EXPECT_EQ(ebs_random(UINT32_MAX), 2147483647 - 16807);
  EXPECT_EQ(ebs_randomDouble(ebs_randomDouble(0)), 282475249.0 / 2147483647);
  EXPECT_EQ(ebs_safeLog2(64), 6);
  EXPECT_THROW(ebs_safeLog2(48), ert_RangeError);
}

TEST(TimeTest, HasALocalTextFormAndRefusesShortLines) {
  setenv("TZ", "XST0XDT,M3.5.0,M10.5.0", 1);
  tzset();
  const std::pair<double, const char*> cases[] = {
      {0.25, "Thu Jan  1 00:00:00.250 +0h 1970\n"},
      {1e9 + 0.5, "Sun Sep  9 02:46:40.500 +1h 2001\n"}};
  for (const auto& [seconds, text] : cases) {
    EXPECT_EQ(TextOf(ebs_Time(seconds)), text);
    EXPECT_EQ(Parse<ebs_Time>(std::string("# when\n") + text).time(), seconds);
  }
  EXPECT_EQ(BinaryOf(ebs_Time(0.25)), Bytes(0.25));
  EXPECT_TOOLKIT_ERROR(Parse<ebs_Time>("Thu"), "could not parse month of 'Thu'");
  EXPECT_TOOLKIT_ERROR(Parse<ebs_Time>("Thu Jan  1"), "daylight savings time indicator");
}

TEST(CommandTest, SplitsUpToTheComment) {
  ebs_Command command("\t set_x(1.5e3>=\"a b\");y# rest");
  EXPECT_EQ(command.argument(3), "1.5e3");
  EXPECT_EQ(command.argument(20), "");
  std::string tokens;
  for (bool more = true; more;) {
    ebs_String token;
    more = command.nextArgument(token);
    tokens += token.str() + "|";
  }
  // A quote continues a run of punctuation.
  EXPECT_EQ(tokens, "set_x|(|1.5e3|>=\"|a|b|\");y# rest|");
  command.setText("\"a b\" );y# rest");
  EXPECT_EQ(command.argument(1), "\"a b\"");
  EXPECT_EQ(command.argument(3), ";");
  EXPECT_EQ(command.argument(5), "");
}

TEST(DataCarrierTest, StoresItsStatusInHexadecimal) {
  ebs_DataCarrier carrier;
  carrier.statusE.setBit(0);
  carrier.statusE.setBit(40);
  EXPECT_EQ(carrier.extendedStatus().word(), 0x40000001);
  carrier.setApproved(true);
  EXPECT_EQ(carrier.extendedStatus().word(), 0x80000001);
  EXPECT_EQ(TextOf(carrier), "ebs_DataCarrier status = 0X80000001\n");
  EXPECT_TRUE(Parse<ebs_DataCarrier>(TextOf(carrier)).approved());
}

struct Tally : ebs_JobResult {
  void reset() override { countE = 0; }
  void mergeTo(ebs_JobResult& other) const override { static_cast<Tally&>(other).countE += countE; }
  int64_t countE = 0;
};

struct CountingJob : ebs_Job {
  const ebs_ClassId& resultClassId() const override { return Tally::staticClassId(); }
  void run(int64_t part, int64_t parts, ebs_JobResult& result) const override {
    static_cast<Tally&>(result).countE += parts - part;
  }
};

TEST(ProcessorTest, RunsAJobOrHandsItToTheCallback) {
  Tally tally;
  EXPECT_TRUE(ebs_Processor().process(CountingJob(), tally));
  EXPECT_EQ(tally.countE, 1);

  ebs_CallbackProcessor processor;
  bool answer = false;
  processor.setCallback(
      [](void* data, const ebs_Job&, ebs_JobResult&) { return *static_cast<bool*>(data); },
      &answer);
  EXPECT_FALSE(processor.process(CountingJob(), tally));
  EXPECT_TOOLKIT_ERROR(ebs_CallbackProcessor(processor).process(CountingJob(), tally),
                       "const:\nNo callback defined.");
}

TEST(SelfTestTest, PrintsToItsStreamIfAny) {
  struct Greeting : ebs_Test {
    void run() const override { print("%i ok\n", 3); }
  } test;
  esm_OutMemStream out;
  for (esm_OutMemStream* stream : {&out, static_cast<esm_OutMemStream*>(nullptr)}) {
    test.outStream(stream);
    test.run();
  }
  EXPECT_EQ(out.bytes(), "3 ok\n");
  EXPECT_EQ(TextOf(test), "ebs_Test 1.00\n");
}

}  // namespace
}  // namespace pictor
