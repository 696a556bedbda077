// What travels between streams.
#pragma once

#include <google/protobuf/message.h>

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "vocalis/framework/object.h"
#include "vocalis/framework/streams/stream.h"

namespace sarno {

// A message that wraps a protocol message of any type.
class MessageBaseObject : public Object {
 public:
  virtual const google::protobuf::Message* message() const = 0;
};

// A message that owns one `T`: usually a protocol message, but any class will do.
template <typename T>
class MessageObject : public std::conditional_t<std::is_base_of_v<google::protobuf::Message, T>,
                                                MessageBaseObject, Object> {
 public:
  explicit MessageObject(std::unique_ptr<T> message) : message_(std::move(message)) {}

  const T* message() const { return message_.get(); }

 private:
  const std::unique_ptr<T> message_;
};

template <typename T>
MessagePtr WrapMessage(std::unique_ptr<T> message) {
  return std::make_shared<MessageObject<T>>(std::move(message));
}

// The `T` inside a MessageObject<T>; null for any other message, or none.
template <typename T>
const T* UnwrapMessage(const MessagePtr& message) {
  const auto* object = dynamic_cast<const MessageObject<T>*>(message.get());
  return object != nullptr ? object->message() : nullptr;
}

// A list that is itself a message.
template <typename T>
class Vector : public Object, public std::vector<T> {
 public:
  using std::vector<T>::vector;
};

using MessageVector = Vector<MessagePtr>;

}  // namespace sarno
