#include "pictor/face_toolkit/epi/data_channel.h"

#include <gtest/gtest.h>

#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

epi_CommonDCR Approved(float confidence) {
  epi_CommonDCR carrier;
  carrier.confidence(confidence);
  carrier.approved(true);
  return carrier;
}

TEST(DataChannelTest, HandsOnTheOldestAndDropsWhenFull) {
  epi_DataChannel channel;
  channel.maxBufferSize(2);
  for (const float confidence : {1.0f, 2.0f, 3.0f}) channel.in(Approved(confidence));
  EXPECT_TRUE(channel.isFull());
  EXPECT_EQ(channel[0].confidence(), 1);
  EXPECT_TOOLKIT_ERROR(channel[2], "indexA = '2' is out of range [0,1]");

  const epi_CommonDCR first = channel.out();
  const epi_CommonDCR second = channel.out();
  const epi_CommonDCR third = channel.out();
  EXPECT_TRUE(first.approved() && second.approved());
  EXPECT_EQ(first.confidence(), 1);
  EXPECT_EQ(second.confidence(), 2);
  EXPECT_FALSE(third.approved());
  EXPECT_TRUE(channel.isEmpty());
}

TEST(DataChannelTest, StoresCopiesOrSharesAsAsked) {
  epi_DataChannel channel;
  channel.maxBufferSize(3);
  epi_CommonDCR input = Approved(1);
  channel.in(input);
  input.confidence(5);
  EXPECT_EQ(channel[0].confidence(), 1);

  channel.suppressCopyE = true;
  channel.in(input);
  EXPECT_TRUE(channel[1].sharesItemsWith(input));

  channel.in(epi_CommonDCR());  // not approved: not stored
  EXPECT_EQ(channel.bufferSize(), 2);

  channel.maxBufferSize(3);
  EXPECT_EQ(channel.bufferSize(), 2);
  channel.maxBufferSize(4);
  EXPECT_EQ(channel.bufferSize(), 0);
  EXPECT_TOOLKIT_ERROR(channel.maxBufferSize(-1), "sizeA = -1 < 0");
}

TEST(DataChannelTest, ClearedCarriersLeaveNoItemsToLaterOnes) {
  epi_DataChannel channel;
  channel.maxBufferSize(2);
  epi_CommonDCR first = Approved(1);
  first.imageID(7);
  channel.in(first);
  channel.clearBuffer();
  EXPECT_TRUE(channel.isEmpty());

  channel.in(Approved(2));
  const epi_CommonDCR next = channel.out();
  EXPECT_EQ(next.confidence(), 2);
  EXPECT_FALSE(next.contains(epi_IMAGE_ID));
}

TEST(DataChannelTest, AssignmentStoresCopiesUnderTheSourcesSettings) {
  epi_DataChannel source;
  source.processApprovedOnlyE = false;
  source.suppressCopyE = true;
  source.maxBufferSize(2);
  epi_CommonDCR unapproved;
  unapproved.confidence(4);
  source.in(unapproved);
  source.in(Approved(2));

  epi_DataChannel target;
  ebs_Object& assigned = target;
  assigned = source;
  EXPECT_FALSE(target.processApprovedOnlyE);
  EXPECT_FALSE(target.suppressCopyE);
  ASSERT_EQ(target.bufferSize(), 2);  // the carrier without approval is kept as well
  EXPECT_EQ(target[0].confidence(), 4);
  EXPECT_FALSE(target[0].sharesItemsWith(source[0]));

  ebs_Object& self = source;
  self = source;
  EXPECT_EQ(source.bufferSize(), 2);
}

TEST(DataChannelTest, NewChannelStoresNothing) {
  epi_DataChannel channel;
  channel.in(Approved(1));
  EXPECT_FALSE(channel.approved());
  EXPECT_FALSE(channel.out().approved());
  EXPECT_EQ(channel.dataFlowType(), epi_DATA_CONTAINER);
}

TEST(DataChannelTest, StreamsTheStoredCarriers) {
  epi_DataChannel channel;
  channel.maxBufferSize(2);
  channel.in(Approved(1));
  channel.in(Approved(2));
  const std::string text = TextOf(channel);
  EXPECT_NE(text.find("max buffer size = 2\nbuffer size =     2\nsuppress copy =   false\n"),
            std::string::npos);
  for (const esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    const auto read = Parse<epi_DataChannel>(Written(channel, type));
    ASSERT_EQ(read.bufferSize(), 2);
    EXPECT_EQ(read[1].confidence(), 2);
  }

  // More carriers than fit: the rest are dropped as `in` drops them.
  std::string crowded = text;
  crowded.replace(crowded.find("max buffer size = 2"), 19, "max buffer size = 1");
  EXPECT_EQ(Parse<epi_DataChannel>(crowded).bufferSize(), 1);
  std::string negative = text;
  negative.replace(negative.find("buffer size =     2"), 19, "buffer size =     -1");
  EXPECT_TOOLKIT_ERROR(Parse<epi_DataChannel>(negative), "count -1 is negative");

  const epi_DataChannel copy = channel;
  EXPECT_EQ(copy.bufferSize(), 2);
  EXPECT_FALSE(copy[0].sharesItemsWith(channel[0]));
}

}  // namespace
}  // namespace pictor
