#include "vocalis/synthesis/common/val.h"

#include <utility>

#include "base/numeric.h"
#include "vocalis/synthesis/common/tree_map.h"

namespace speech::fenra {

Val::Feats::Feats(TreeMap contents) : map(std::make_unique<TreeMap>(std::move(contents))) {}
// A copied map is copied whole. A copy left without the map would lose its features, and one that
// shared the map without owning it would be left pointing at freed features once the owner went.
Val::Feats::Feats(const Feats& other) : Feats(*other.map) {}
Val::Feats::Feats(Feats&&) noexcept = default;
Val::Feats& Val::Feats::operator=(Feats&&) noexcept = default;
Val::Feats::~Feats() = default;

Val::Val() = default;
Val::Val(int32_t value) : payload_(int64_t{value}) {}
Val::Val(int64_t value) : payload_(value) {}
Val::Val(float value) : payload_(value) {}
Val::Val(bool value) : payload_(value) {}
Val::Val(const char* value) : payload_(std::string(value)) {}
Val::Val(std::string value) : payload_(std::move(value)) {}
Val::Val(std::vector<Val> values) : payload_(std::move(values)) {}
Val::Val(std::vector<std::string> values) : payload_(std::move(values)) {}
Val::Val(std::vector<float> values) : payload_(std::move(values)) {}
Val::Val(std::vector<int32_t> values) : payload_(std::move(values)) {}
Val::Val(TreeMap map) : payload_(Feats(std::move(map))) {}

Val Val::Pointer(void* object) {
  Val value;
  value.payload_.emplace<void*>(object);
  return value;
}

Val Val::Invalid() {
  Val value;
  value.payload_.emplace<Unreadable>();
  return value;
}

Val::Val(const Val& other) = default;
Val::Val(Val&& other) noexcept : payload_(std::exchange(other.payload_, std::monostate())) {}
Val::~Val() = default;

// By value, so that a value can be assigned something that it holds itself.
Val& Val::operator=(Val other) noexcept {
  payload_ = std::move(other.payload_);
  return *this;
}

Val::Type Val::type() const {
  return std::holds_alternative<Unreadable>(payload_) ? TYPE_INVALID
                                                      : static_cast<Type>(payload_.index());
}

template <typename T>
const T& Val::GetOrEmpty() const {
  if (const T* held = std::get_if<T>(&payload_)) return *held;
  static const T* const empty = new T();
  return *empty;
}

int64_t Val::AsInt64() const {
  if (type() == TYPE_FLOAT) return base::SaturatingCast<int64_t>(std::get<float>(payload_));
  return type() == TYPE_BOOL ? std::get<bool>(payload_) : GetOrEmpty<int64_t>();
}

float Val::AsFloat() const {
  return type() == TYPE_FLOAT ? std::get<float>(payload_) : static_cast<float>(AsInt64());
}

const std::string& Val::AsString() const { return GetOrEmpty<std::string>(); }
const std::vector<Val>& Val::AsValList() const { return GetOrEmpty<std::vector<Val>>(); }
const std::vector<float>& Val::AsFloatList() const { return GetOrEmpty<std::vector<float>>(); }
const std::vector<int32_t>& Val::AsIntList() const { return GetOrEmpty<std::vector<int32_t>>(); }
void* Val::AsPointer() const { return GetOrEmpty<void*>(); }

const std::vector<std::string>& Val::AsStringList() const {
  return GetOrEmpty<std::vector<std::string>>();
}

const TreeMap* Val::AsMap() const {
  return type() == TYPE_FEATS ? std::get<Feats>(payload_).map.get() : nullptr;
}

TreeMap* Val::AsMap() { return const_cast<TreeMap*>(std::as_const(*this).AsMap()); }

}  // namespace speech::fenra
