#include <thread>

#include "platform/android/host_log.h"
#include "tests/support/messages/messages.h"
#include "vocalis/framework/streams/generic_streams.h"

namespace sarno {
namespace {

using namespace test_support;

// A closed queue of the given numbers.
std::shared_ptr<DataQueueStream> Numbers(std::initializer_list<int> numbers) {
  auto queue = std::make_shared<DataQueueStream>();
  for (const int number : numbers) queue->Push(WrapMessage(std::make_unique<int>(number)));
  queue->Close();
  return queue;
}

std::shared_ptr<CopyStream> ReaderOf(const std::shared_ptr<InputStream>& source) {
  auto reader = std::make_shared<CopyStream>();
  EXPECT_THAT(ConnectStreams(source, reader), IsOk());
  return reader;
}

// The next number, or the code that comes in its place.
int Next(InputStream& stream) {
  MessagePtr message;
  const Res status = stream.Read(&message);
  return status.ok() ? *UnwrapMessage<int>(message) : status.code();
}

TEST(TeeTest, AMessageIsSharedAndKeptUntilTheSlowestSplitHasPassedIt) {
  const auto source = Numbers({1, 2, 3});
  const auto fast = ReaderOf(source);
  auto slow = ReaderOf(source);
  std::weak_ptr<const Object> seen[3];
  for (auto& weak : seen) {
    MessagePtr message;
    ASSERT_THAT(fast->Read(&message), IsOk());
    weak = message;
  }
  EXPECT_EQ(Next(*fast), kStatusEndOfStream);
  EXPECT_FALSE(seen[0].expired());

  EXPECT_EQ(Next(*slow), 1);
  EXPECT_TRUE(seen[0].expired());
  EXPECT_FALSE(seen[1].expired());
  slow.reset();
  EXPECT_TRUE(seen[2].expired());
  EXPECT_EQ(Next(*fast), kStatusEndOfStream);
}

TEST(TeeTest, InterruptionHidesBufferedMessagesUntilAllSplitsAreGone) {
  const auto source = Numbers({1, 2});
  source->Interrupt();
  {
    const auto first = ReaderOf(source);
    const auto second = ReaderOf(source);
    EXPECT_EQ(Next(*first), 1);
    source->Interrupt();
    EXPECT_EQ(Next(*second), kStatusInterrupted);
  }
  EXPECT_EQ(Next(*ReaderOf(source)), 2);
}

TEST(TeeDeathTest, SplittingAfterAReadIsFatal) {
  const auto source = Numbers({1});
  source->set_name("numbers");
  const auto reader = ReaderOf(source);
  Next(*reader);
  EXPECT_DEATH(ReaderOf(source), "Check failed: !info_->read_called_ numbers: Tee.Split");
}

TEST(DelayStreamTest, DrainsItsSecondInputFirst) {
  DelayStream delay;
  const auto gate = Numbers({8, 9});
  delay.Connect(Numbers({1}));
  EXPECT_EQ(Next(delay), kStatusInvalidArgument);
  delay.Connect(gate);
  EXPECT_THAT(delay.Connect(gate), HasCode(kStatusConnectFailed));
  EXPECT_EQ(Next(delay), 1);
  EXPECT_EQ(Next(*gate), kStatusEndOfStream);
  EXPECT_EQ(Next(delay), kStatusEndOfStream);
}

// Fails its first read with `code`, then ends.
class FailingOnce : public InputStream {
 public:
  explicit FailingOnce(int code) : code_(code) {}
  Res Read(MessagePtr*) override { return reads_++ == 0 ? Res(code_) : Res::EndOfStream(); }

 private:
  const int code_;
  int reads_ = 0;
};

TEST(DelayStreamTest, ReadsItsSecondInputAgainAfterAFailure) {
  DelayStream delay;
  delay.Connect(Numbers({1}));
  delay.Connect(std::make_shared<FailingOnce>(-7));
  EXPECT_EQ(Next(delay), -7);
  EXPECT_EQ(Next(delay), 1);
}

TEST(CopyStreamTest, ReadsOnlyItsLatestInputAndFailsWithoutOne) {
  const host::LogCapture log;
  CopyStream copy;
  copy.set_name("copy");
  EXPECT_EQ(Next(copy), kStatusInvalidArgument);
  EXPECT_TRUE(log.Contains("CopyStream 'copy' not connected"));
  copy.Connect(Numbers({1}));
  copy.Connect(Numbers({2}));
  EXPECT_EQ(Next(copy), 2);
  EXPECT_EQ(Next(copy), kStatusEndOfStream);
}

TEST(DataQueueStreamTest, CloseEndsEveryBlockedRead) {
  DataQueueStream queue;
  int results[2] = {0, 0};
  std::thread readers[2];
  for (int i = 0; i < 2; ++i) readers[i] = std::thread([&, i] { results[i] = Next(queue); });
  // Both readers block on the empty queue until it closes.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  queue.Close();
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(results[0], kStatusEndOfStream);
  EXPECT_EQ(results[1], kStatusEndOfStream);
}

TEST(JoinInputStreamTest, EndsWithItsShortestInputAndClosesThemAll) {
  const auto open_queue = std::make_shared<DataQueueStream>();
  open_queue->Push(WrapMessage(std::make_unique<int>(5)));
  JoinInputStream join;
  join.Connect(Numbers({1}));
  join.Connect(open_queue);
  MessagePtr message;
  ASSERT_THAT(join.Read(&message), IsOk());
  EXPECT_EQ(*UnwrapMessage<int>(dynamic_cast<const MessageVector&>(*message).at(1)), 5);
  EXPECT_THAT(join.Read(&message), HasCode(kStatusEndOfStream));
  EXPECT_THAT(join.Close(), IsOk());
  EXPECT_EQ(Next(*open_queue), kStatusEndOfStream);
}

}  // namespace
}  // namespace sarno
