#include "vocalis/framework/streams/generic_streams.h"

#include <utility>

#include "base/logging.h"

namespace sarno {

REGISTER_CLASS(CopyStream);
REGISTER_CLASS(DelayStream);
REGISTER_CLASS(JoinInputStream);
REGISTER_CLASS(DataQueueStream);
REGISTER_CLASS(VectorOutputStream);

Res CopyStream::Connect(std::shared_ptr<InputStream> source) {
  input_ = std::move(source);
  return Res();
}

Res CopyStream::Read(MessagePtr* message) {
  if (input_) return input_->Read(message);
  LOG(ERROR) << "CopyStream '" << name() << "' not connected";
  return Res(kStatusInvalidArgument);
}

Res DelayStream::Connect(std::shared_ptr<InputStream> source) {
  if (second_input_) {
    return Res(kStatusConnectFailed, "Can't connect more than 2 streams to DelayStream");
  }
  (first_input_ ? second_input_ : first_input_) = std::move(source);
  return Res();
}

Res DelayStream::Read(MessagePtr* message) {
  if (!second_input_) {
    return Res(kStatusInvalidArgument, "Exactly two streams must be connected to DelayStream");
  }
  while (!second_done_) {
    MessagePtr dropped;
    const Res status = second_input_->Read(&dropped);
    second_done_ = status.code() == kStatusEndOfStream;
    if (status.is_error() && !second_done_) return status;
  }
  return first_input_->Read(message);
}

JoinInputStream::~JoinInputStream() {
  const Res status = JoinInputStream::Close();
  if (status.is_error()) LOG(ERROR) << "Close error: " << status;
}

Res JoinInputStream::Connect(std::shared_ptr<InputStream> source) {
  inputs_.push_back(std::move(source));
  return Res();
}

Res JoinInputStream::Read(MessagePtr* message) {
  auto joined = std::make_shared<MessageVector>(inputs_.size());
  for (size_t i = 0; i < inputs_.size(); ++i) RETURN_IF_FAILED(inputs_[i]->Read(&(*joined)[i]));
  *message = std::move(joined);
  return Res();
}

Res JoinInputStream::Close() {
  Res first_failure;
  for (const auto& input : inputs_) first_failure.KeepFirstFailure(input->Close());
  if (first_failure.code() == 0) inputs_.clear();
  return first_failure;
}

void DataQueueStream::Push(MessagePtr message) {
  const sarno::MutexLock lock(&mutex_);
  queue_.push_back(std::move(message));
  changed_.Signal();
}

Res DataQueueStream::Read(MessagePtr* message) {
  const sarno::MutexLock lock(&mutex_);
  while (queue_.empty() && !closed_) changed_.Wait(&mutex_);
  if (queue_.empty()) return Res::EndOfStream();
  *message = std::move(queue_.front());
  queue_.pop_front();
  return Res();
}

Res DataQueueStream::Close() {
  const sarno::MutexLock lock(&mutex_);
  closed_ = true;
  changed_.SignalAll();
  return Res();
}

Res VectorOutputStream::Write(const MessagePtr& message) {
  const sarno::MutexLock lock(&mutex_);
  messages_->push_back(message);
  return Res();
}

}  // namespace sarno
