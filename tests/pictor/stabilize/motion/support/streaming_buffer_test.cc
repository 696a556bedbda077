#include "pictor/stabilize/motion/support/streaming_buffer.h"

#include <gmock/gmock.h>

#include "tests/support/stabilize/logged.h"

namespace video::stabilization {
namespace {

using ::testing::HasSubstr;

StreamingBuffer Filled(int numbers, int texts) {
  StreamingBuffer buffer({TaggedPointerType<int>("n"), TaggedPointerType<std::string>("t")}, 4);
  for (int i = 0; i < numbers; ++i) buffer.AddDatum("n", i);
  for (int i = 0; i < texts; ++i) buffer.AddDatum("t", new std::string(i, 'x'));
  return buffer;
}

TEST(StreamingBuffer, ReadsReleasesAndDiscardsByPosition) {
  StreamingBuffer buffer = Filled(5, 2);
  buffer.DiscardDatum("n", 2);
  buffer.DiscardDatumFromEnd("n", 1);
  EXPECT_TRUE(buffer.HaveEqualSize({"n", "t"}));
  EXPECT_EQ(buffer.GetDatum<int>("n", 2), nullptr);
  EXPECT_EQ(*buffer.ReleaseDatum<int>("n", 0), 2);
  EXPECT_THAT(buffer.GetReferences<int>("n"),
              ::testing::ElementsAre(nullptr, ::testing::Pointee(3)));
  EXPECT_THAT(Logged([&] { EXPECT_FALSE(buffer.IsInitialized<int>("n")); }),
              HasSubstr("Data for n at frame 0"));
  EXPECT_THAT(Logged([&] { EXPECT_EQ(buffer.GetDatum<int>("t", 0), nullptr); }),
              HasSubstr("not of requested type"));
  buffer.DiscardData(buffer.AllTags(), 99);
  EXPECT_EQ(buffer.MaxBufferSize(), 0);
}

TEST(StreamingBuffer, TruncatesToTheOverlapAndReportsShortTags) {
  const struct {
    int texts;
    bool flush, consistent;
    int numbers_left, texts_left;
  } cases[] = {{10, false, true, 4, 4},
               {7, false, false, 4, 1},
               {5, false, false, 4, 0},
               {10, true, true, 0, 0}};
  for (const auto& c : cases) {
    StreamingBuffer buffer = Filled(10, c.texts);
    EXPECT_EQ(buffer.TruncateBuffer(c.flush), c.consistent) << c.texts;
    EXPECT_EQ(buffer.BufferSize("n"), c.numbers_left);
    EXPECT_EQ(buffer.BufferSize("t"), c.texts_left);
    EXPECT_EQ(buffer.num_truncated(), 10 - c.numbers_left);
  }
}

TEST(StreamingBuffer, MisuseIsFatal) {
  EXPECT_DEATH(Filled(0, 0).AddDatum("t", 1), "FastTypeId");
  EXPECT_DEATH(Filled(0, 0).BufferSize("other"), "HasTag");
  EXPECT_DEATH(StreamingBuffer({TaggedPointerType<int>("n"), TaggedPointerType<int>("n")}, 0),
               "Tag n already exists");
}

}  // namespace
}  // namespace video::stabilization
