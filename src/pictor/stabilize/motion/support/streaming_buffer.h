// Per-frame results of a streaming computation, in named channels (tags) of one item type each.
//
//   StreamingBuffer buffer({TaggedPointerType<CameraMotion>("motion")}, /*overlap=*/4);
//   buffer.AddDatum("motion", motion);
//
// Producers append at the back, consumers read or take items by position from the front, and after
// each output step the buffer is truncated to the overlap that the next step still needs. Naming a
// tag that is not configured is fatal. Not synchronised.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/logging.h"

namespace video::stabilization {

using TypeId = const void*;

// A value that is unique to the type within the process.
template <typename T>
TypeId FastTypeId() {
  static char marker;
  return &marker;
}

template <typename T>
using PointerType = std::unique_ptr<T>;

using TaggedType = std::pair<std::string, TypeId>;

template <typename T>
TaggedType TaggedPointerType(std::string tag) {
  return {std::move(tag), FastTypeId<PointerType<T>>()};
}

class StreamingBuffer {
 public:
  // A negative overlap or a tag named twice is fatal.
  StreamingBuffer(const std::vector<TaggedType>& configuration, int overlap);

  bool HasTag(const std::string& tag) const { return data_config_.count(tag) > 0; }
  const std::vector<std::string>& AllTags() const { return tags_; }
  int BufferSize(const std::string& tag) const { return Items(tag).size(); }
  int MaxBufferSize() const;
  bool HaveEqualSize(const std::vector<std::string>& tags) const;

  // How many positions TruncateBuffer has removed so far.
  int num_truncated() const { return num_truncated_; }

  // Appends an item, whose type must be the tag's.
  template <typename T>
  void AddDatum(const std::string& tag, std::unique_ptr<T> datum) {
    std::deque<Holder>& items = Items(tag);
    CHECK(data_config_[tag] == FastTypeId<PointerType<T>>());
    items.emplace_back(datum.release(), [](void* item) { delete static_cast<T*>(item); });
  }

  // Takes ownership.
  template <typename T>
  void AddDatum(const std::string& tag, T* datum) {
    AddDatum(tag, std::unique_ptr<T>(datum));
  }

  // Stores a copy.
  template <typename T>
  void AddDatum(const std::string& tag, const T& datum) {
    AddDatum(tag, std::make_unique<T>(datum));
  }

  // Null beyond the end, for an item that was released, and (with an error line) for a type that is
  // not the tag's. A negative index is fatal.
  template <typename T>
  const T* GetDatum(const std::string& tag, int frame_index) const {
    return Holds<T>(tag, frame_index) ? static_cast<T*>(Items(tag)[frame_index].get()) : nullptr;
  }

  // Like GetDatum, but hands the item over. Its position stays and holds null from then on.
  template <typename T>
  std::unique_ptr<T> ReleaseDatum(const std::string& tag, int frame_index) {
    if (!Holds<T>(tag, frame_index)) return nullptr;
    return std::unique_ptr<T>(static_cast<T*>(Items(tag)[frame_index].release()));
  }

  // What GetDatum gives for every position, in order.
  template <typename T>
  std::vector<const T*> GetConstReferences(const std::string& tag) const {
    std::vector<const T*> references(BufferSize(tag));
    for (size_t i = 0; i < references.size(); ++i) references[i] = GetDatum<T>(tag, i);
    return references;
  }

  template <typename T>
  std::vector<T*> GetReferences(const std::string& tag) {
    std::vector<T*> references;
    for (const T* item : GetConstReferences<T>(tag)) references.push_back(const_cast<T*>(item));
    return references;
  }

  // False, with an error line, when an item has been released. Items of another type are fatal.
  template <typename T>
  bool IsInitialized(const std::string& tag) const {
    return HoldsOnly(tag, FastTypeId<PointerType<T>>());
  }

  // These remove up to `count` items from the front, or from the back.
  void DiscardDatum(const std::string& tag, int count);
  void DiscardData(const std::vector<std::string>& tags, int count);
  void DiscardDatumFromEnd(const std::string& tag, int count);

  // Removes the same number of items from the front of every tag, so that the longest keeps the
  // overlap, or nothing when flushing. False, with warnings, when a tag ends with another count.
  bool TruncateBuffer(bool flush);

 private:
  using Holder = std::unique_ptr<void, void (*)(void*)>;

  const std::deque<Holder>& Items(const std::string& tag) const;
  std::deque<Holder>& Items(const std::string& tag);

  template <typename T>
  bool Holds(const std::string& tag, int frame_index) const {
    return Holds(tag, frame_index, FastTypeId<PointerType<T>>());
  }
  bool Holds(const std::string& tag, int frame_index, TypeId type) const;
  bool HoldsOnly(const std::string& tag, TypeId type) const;

  // Ordered maps where hash maps of a fixed bucket count would do: nothing reads them in their own
  // order (tags_ keeps the configuration's), so the choice cannot be seen.
  std::vector<std::string> tags_;
  std::map<std::string, TypeId> data_config_;
  std::map<std::string, std::deque<Holder>> data_;
  int overlap_;
  int num_truncated_ = 0;
};

}  // namespace video::stabilization
