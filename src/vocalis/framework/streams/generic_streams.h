// Streams without speech logic, with which a definition shapes the flow between stages. Each is
// registered under its class name.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "vocalis/framework/streams/message.h"
#include "vocalis/framework/streams/stream.h"
#include "vocalis/framework/threads/mutex.h"

namespace sarno {

// Passes on its one source; a later connection replaces an earlier one.
class CopyStream : public InputStream {
 public:
  Res Connect(std::shared_ptr<InputStream> source) override;
  Res Read(MessagePtr* message) override;

 private:
  std::shared_ptr<InputStream> input_;
};

// Passes on its first source once its second, whose messages are dropped, has ended.
class DelayStream : public InputStream {
 public:
  Res Connect(std::shared_ptr<InputStream> source) override;
  Res Read(MessagePtr* message) override;

 private:
  std::shared_ptr<InputStream> first_input_;
  std::shared_ptr<InputStream> second_input_;
  bool second_done_ = false;
};

// Gives a MessageVector with one message of each source, in the order of connection, until the
// first of them ends.
class JoinInputStream : public InputStream {
 public:
  ~JoinInputStream() override;

  Res Connect(std::shared_ptr<InputStream> source) override;
  Res Read(MessagePtr* message) override;

  // Closes every source, and lets go of them unless one fails.
  Res Close() override;

 private:
  std::vector<std::shared_ptr<InputStream>> inputs_;
};

// Hands messages from one thread to another. A read blocks until there is one, or until the queue
// is closed and empty.
class DataQueueStream : public InputStream {
 public:
  void Push(MessagePtr message);
  Res Read(MessagePtr* message) override;
  Res Close() override;

 private:
  // Close() wakes every blocked reader at once, and Push() one per message, where a chain of single
  // wake-ups would reach the same readers one after another.
  sarno::Mutex mutex_;
  sarno::CondVar changed_;
  std::deque<MessagePtr> queue_;
  bool closed_ = false;
};

// Collects what any threads write to it.
class VectorOutputStream : public OutputStream {
 public:
  Res Write(const MessagePtr& message) override;

  // The live collection, to be looked at while nothing writes.
  std::shared_ptr<const MessageVector> messages() const { return messages_; }

 private:
  sarno::Mutex mutex_;
  const std::shared_ptr<MessageVector> messages_ = std::make_shared<MessageVector>();
};

}  // namespace sarno
