// How several consumers share one stream, the base. Each reads a split of the base's tee. Whichever
// split runs out of messages first pulls the next one for all, and that stays buffered until the
// slowest has passed it; so a split that is never read keeps every later message in memory.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "vocalis/framework/streams/stream.h"
#include "vocalis/framework/threads/mutex.h"

namespace sarno {

class TeeInputStream;

// The state that the splits of one base share. The base owns it, and every split owns the base.
// All operations are safe from any thread.
class Tee {
 public:
  explicit Tee(InputStream* base) : base_(base) {}

  void AddSplit(const TeeInputStream* split);

  // Without splits the tee starts afresh, and the base can be connected again.
  void RemoveSplit(const TeeInputStream* split);

  // Once the base has ended or failed, that status follows the buffered messages, for good.
  Res Read(const TeeInputStream* split, MessagePtr* message);

  // Has no effect on a tee without splits.
  void Interrupt();

 private:
  uint64_t BufferEnd() const { return buffer_start_ + buffer_.size(); }
  void PullFromBase();
  void DropPassedMessages();

  InputStream* const base_;

  sarno::Mutex mutex_;  // Guards all below. It is not held while the base is read.
  sarno::CondVar pull_ended_;

  // Positions count the base's messages from its first.
  std::map<const TeeInputStream*, uint64_t> next_position_;
  std::deque<MessagePtr> buffer_;
  uint64_t buffer_start_ = 0;

  bool pulling_ = false;
  bool read_called_ = false;
  bool interrupted_ = false;
  Res final_status_;
};

// One split. It goes by its base's name; closing it does not close the base.
class TeeInputStream : public InputStream {
 public:
  explicit TeeInputStream(const std::shared_ptr<InputStream>& input);
  ~TeeInputStream() override;

  Res Read(MessagePtr* message) override { return base_->tee_->Read(this, message); }
  Res Connect(std::shared_ptr<InputStream> source) override;
  std::string name() const override { return base_->name(); }

 private:
  const std::shared_ptr<InputStream> base_;
};

}  // namespace sarno
