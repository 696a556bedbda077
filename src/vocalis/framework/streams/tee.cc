#include "vocalis/framework/streams/tee.h"

#include <algorithm>
#include <utility>

#include "base/logging.h"
#include "vocalis/framework/catching.h"

namespace sarno {

void Tee::AddSplit(const TeeInputStream* split) {
  const sarno::MutexLock lock(&mutex_);
  CHECK_WITH_TEXT(!read_called_, "!info_->read_called_")
      << base_->name() << ": Tee.Split() may not be called after reading from the stream.";
  next_position_[split] = buffer_start_;
}

void Tee::RemoveSplit(const TeeInputStream* split) {
  const sarno::MutexLock lock(&mutex_);
  next_position_.erase(split);
  DropPassedMessages();
  if (next_position_.empty()) {
    read_called_ = false;
    interrupted_ = false;
    final_status_ = Res();
  }
}

Res Tee::Read(const TeeInputStream* split, MessagePtr* message) {
  const sarno::MutexLock lock(&mutex_);
  read_called_ = true;
  if (interrupted_) return Res(kStatusInterrupted, false);

  uint64_t& position = next_position_.at(split);
  while (position == BufferEnd()) {
    if (pulling_) {
      pull_ended_.Wait(&mutex_);
    } else if (final_status_.code() != 0) {
      return final_status_;
    } else {
      PullFromBase();
    }
  }
  *message = buffer_[position++ - buffer_start_];
  DropPassedMessages();
  return Res();
}

void Tee::Interrupt() {
  const sarno::MutexLock lock(&mutex_);
  if (!next_position_.empty()) interrupted_ = true;
}

void Tee::PullFromBase() {
  pulling_ = true;
  mutex_.Unlock();
  MessagePtr message;
  // An exception must not get past here, or the other splits would wait for ever.
  const Res status = CatchingExceptions([&] { return base_->Read(&message); });
  mutex_.Lock();
  pulling_ = false;
  pull_ended_.SignalAll();

  if (status.code() == 0) {
    buffer_.push_back(std::move(message));
  } else {
    final_status_ = status;
  }
}

void Tee::DropPassedMessages() {
  uint64_t slowest = BufferEnd();
  for (const auto& [split, position] : next_position_) slowest = std::min(slowest, position);
  for (; buffer_start_ < slowest; ++buffer_start_) buffer_.pop_front();
}

TeeInputStream::TeeInputStream(const std::shared_ptr<InputStream>& input)
    : base_(CHECK_NOTNULL(input)) {
  base_->tee_->AddSplit(this);
}

TeeInputStream::~TeeInputStream() { base_->tee_->RemoveSplit(this); }

Res TeeInputStream::Connect(std::shared_ptr<InputStream>) {
  LOG(ERROR) << "TeeInputStream wraps another InputStream via constructor.  If the base stream "
                "needs Connect()ing, call Connect() before splitting via Tee().";
  return Res(kStatusConnectFailed);
}

}  // namespace sarno
