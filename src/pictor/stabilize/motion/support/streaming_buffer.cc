#include "pictor/stabilize/motion/support/streaming_buffer.h"

#include <algorithm>

namespace video::stabilization {

StreamingBuffer::StreamingBuffer(const std::vector<TaggedType>& configuration, int overlap)
    : overlap_(overlap) {
  CHECK_GE(overlap, 0);
  for (const TaggedType& item : configuration) {
    CHECK(data_config_.find(item.first) == data_config_.end())
        << "Tag " << item.first << " already exists";
    tags_.push_back(item.first);
    data_config_.insert(item);
    data_.try_emplace(item.first);
  }
}

int StreamingBuffer::MaxBufferSize() const {
  int size = 0;
  for (const std::string& tag : tags_) size = std::max(size, BufferSize(tag));
  return size;
}

bool StreamingBuffer::HaveEqualSize(const std::vector<std::string>& tags) const {
  return std::all_of(tags.begin(), tags.end(), [&](const std::string& tag) {
    return BufferSize(tag) == BufferSize(tags.front());
  });
}

void StreamingBuffer::DiscardDatum(const std::string& tag, int count) {
  std::deque<Holder>& items = Items(tag);
  items.erase(items.begin(), items.begin() + std::clamp<int>(count, 0, items.size()));
}

void StreamingBuffer::DiscardData(const std::vector<std::string>& tags, int count) {
  for (const std::string& tag : tags) DiscardDatum(tag, count);
}

void StreamingBuffer::DiscardDatumFromEnd(const std::string& tag, int count) {
  std::deque<Holder>& items = Items(tag);
  items.erase(items.end() - std::clamp<int>(count, 0, items.size()), items.end());
}

bool StreamingBuffer::TruncateBuffer(bool flush) {
  const int expected = flush ? 0 : overlap_;
  const int drop = MaxBufferSize() - expected;
  if (drop < 1) return true;

  bool consistent = true;
  for (const std::string& tag : tags_) {
    if (const int missing = drop - BufferSize(tag); missing > 0) {
      LOG(WARNING) << "For tag " << tag << " got " << missing
                   << "fewer elements than buffer can hold.";
      consistent = false;
    }
    DiscardDatum(tag, drop);
  }
  num_truncated_ += drop;

  for (const std::string& tag : tags_) {
    if (BufferSize(tag) != expected) {
      LOG(WARNING) << "After trunctation, for tag " << tag << "got " << BufferSize(tag)
                   << " elements, expected " << expected;
      consistent = false;
    }
  }
  return consistent;
}

const std::deque<StreamingBuffer::Holder>& StreamingBuffer::Items(const std::string& tag) const {
  CHECK(HasTag(tag));
  return data_.at(tag);
}

std::deque<StreamingBuffer::Holder>& StreamingBuffer::Items(const std::string& tag) {
  CHECK(HasTag(tag));
  return data_.at(tag);
}

bool StreamingBuffer::Holds(const std::string& tag, int frame_index, TypeId type) const {
  const int size = BufferSize(tag);
  CHECK_GE(frame_index, 0);
  if (frame_index >= size) return false;
  if (data_config_.at(tag) != type) {
    LOG(ERROR) << "Stored item is not of requested type. Check data configuration.";
    return false;
  }
  return true;
}

bool StreamingBuffer::HoldsOnly(const std::string& tag, TypeId type) const {
  const std::deque<Holder>& items = Items(tag);
  for (size_t i = 0; i < items.size(); ++i) {
    CHECK_WITH_TEXT(data_config_.at(tag) == type, "pointer != nullptr");
    if (items[i] == nullptr) {
      LOG(ERROR) << "Data for " << tag << " at frame " << i << " is not initialized.";
      return false;
    }
  }
  return true;
}

}  // namespace video::stabilization
