// A packet carries one immutable object of any type, and a time stamp. Copies share the object.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>

#include "base/hash.h"
#include "base/logging.h"
#include "base/status.h"
#include "base/strings.h"

namespace morvane {
namespace packet_internal {

template <typename T>
class Holder;

class HolderBase {
 public:
  virtual ~HolderBase() = default;
  virtual std::string TypeName() const = 0;
  virtual uint32_t TypeId() const = 0;

  // Null when the payload is of another type.
  template <typename T>
  const Holder<T>* As() const {
    return dynamic_cast<const Holder<T>*>(this);
  }
};

template <typename T>
class Holder final : public HolderBase {
 public:
  explicit Holder(std::unique_ptr<const T> payload) : payload_(std::move(payload)) {}

  static std::string StaticTypeName() { return base::TypeName(typeid(T).name()); }
  static uint32_t StaticTypeId() {
    static const uint32_t id = base::Hash32(typeid(Holder).name());
    return id;
  }

  std::string TypeName() const override { return StaticTypeName(); }
  uint32_t TypeId() const override { return StaticTypeId(); }
  const T& payload() const { return *payload_; }

 private:
  const std::unique_ptr<const T> payload_;
};

// The error for a holder, null or not, that does not hold the expected type, found by the check
// at `line` of this header.
util::Status TypeError(const HolderBase* holder, const std::string& expected_type, int line);

}  // namespace packet_internal

class Packet {
 public:
  static constexpr int64_t kUnsetTimestamp = INT64_MIN;

  Packet() = default;
  explicit Packet(std::shared_ptr<const packet_internal::HolderBase> holder)
      : holder_(std::move(holder)) {}

  bool IsEmpty() const { return holder_ == nullptr; }
  int64_t timestamp() const { return timestamp_; }

  // OK when the packet holds a T, else an INTERNAL error that says what it holds.
  template <typename T>
  util::Status CheckPacketType() const {
    if (!IsEmpty() && holder_->As<T>() != nullptr) return {};
    return packet_internal::TypeError(holder_.get(), packet_internal::Holder<T>::StaticTypeName(),
                                      __LINE__);
  }

  // Fatal unless the packet holds a T.
  template <typename T>
  const T& Get() const {
    const auto* holder = IsEmpty() ? nullptr : holder_->As<T>();
    if (holder == nullptr) LOG(FATAL) << "Packet::Get() failed: " << CheckPacketType<T>().message();
    return holder->payload();
  }

 private:
  std::shared_ptr<const packet_internal::HolderBase> holder_;
  int64_t timestamp_ = kUnsetTimestamp;
};

// A packet that owns the payload, which must not be null.
template <typename T>
Packet Adopt(std::unique_ptr<T> payload) {
  return Packet(std::make_shared<packet_internal::Holder<T>>(std::move(payload)));
}

// Type names that start-up code enters for the packet framework, each both ways: from the name to
// the type identifier of its holder and back. Entering a name or a type twice is fatal;
// `location` names the place that entered it.
void RegisterPacketTypeName(const std::string& name, uint32_t type_id, const std::string& location);
template <typename T>
void RegisterPacketTypeName(const std::string& name, const std::string& location) {
  RegisterPacketTypeName(name, packet_internal::Holder<T>::StaticTypeId(), location);
}

// Null when nothing was entered.
const uint32_t* PacketTypeIdOfName(const std::string& name);
const std::string* PacketTypeNameOfId(uint32_t type_id);

}  // namespace morvane
