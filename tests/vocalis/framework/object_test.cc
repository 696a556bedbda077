#include "vocalis/framework/object.h"

#include "tests/support/messages/messages.h"
#include "vocalis/framework/streams/generic_streams.h"

namespace sarno {
namespace {

using namespace test_support;

TEST(ResTest, PrintsItsCodeAndAnyRecord) {
  EXPECT_EQ(Res().ToString(), "*** Success status 0 ***\n");
  EXPECT_EQ(Res(3, "fine").ToString(), "*** Success status 3: fine ***\n");
  EXPECT_EQ(Res(kStatusPoolClosed).ToString(), "*** Error status -73522: <no msg> ***\n");
  EXPECT_EQ(Res::EndOfStream().ToString(), "*** Error status -73530 ***\n");
  EXPECT_EQ(Res(-1, static_cast<const char*>(nullptr)).message(), "");
}

TEST(ObjectRegistryTest, CreatesOnlyKnownClassesOfTheRightKind) {
  std::unique_ptr<InputStream> stream;
  ASSERT_THAT(InstantiateRegistered("DelayStream", &stream), IsOk());
  EXPECT_NE(dynamic_cast<DelayStream*>(stream.get()), nullptr);
  EXPECT_THAT(
      InstantiateRegistered("delaystream", &stream),
      FailsWith(-73550,
                "Attempt to instantiate unregistered class 'delaystream'.  Verify that this "
                "class is linked into the binary and registered using the REGISTER_CLASS "
                "macro."));
  EXPECT_THAT(
      InstantiateRegistered("VectorOutputStream", &stream),
      FailsWith(-73555, "Type mismatch when instantiating registered class N5sarno11InputStreamE"));
  EXPECT_EQ(stream, nullptr);
}

void RegisterDelayStreamAgain() { REGISTER_CLASS(DelayStream); }

TEST(ObjectRegistryDeathTest, ADuplicateClassIsFatal) {
  EXPECT_DEATH(RegisterDelayStreamAgain(),
               testing::HasSubstr("get()->RegisterClass<DelayStream>( \"DelayStream\") Duplicate "
                                  "class registration: DelayStream"));
}

}  // namespace
}  // namespace sarno
