// The record encoding of network files.
//
// A record is a byte `field_count` and that many fields, each an id byte and a payload. The stream
// carries neither types nor lengths: each record type has a table of its fields, a `Schema`, which
// says what follows each id, which fields must come before it (array counts among them), and what
// an absent field means. Reading and writing are both derived from that one table, whose order is
// the order in which fields are written. Integers and floats are little-endian; primitive arrays
// start at a multiple of 16 bytes from the start of the stream.
//
// Every failure is logged under the tag "DazedIdid" and returns false; nothing throws or aborts.
//
// The format allows room for leading elements before an array's first counted one; no field of
// the network files has any, so arrays here are read and written without it, and the write of
// those elements, which could fail on its own, never happens. Record arrays are vectors of their
// records, built and destroyed by the vector, in place of a per-type factory.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "vocalis/network/encoding/aligned_array.h"
#include "vocalis/network/encoding/streams.h"

namespace speech_data {

void LogError(const char* format, ...) __attribute__((format(printf, 1, 2)));

class DataStruct {
 public:
  virtual ~DataStruct() = default;

  // The record must be freshly constructed.
  virtual bool Read(InputStream* in) = 0;
  virtual bool Write(OutputStream* out) const = 0;
};

// The count that an array may hold: counts come from the stream, so a negative one or one whose
// bytes leave 32 bits is refused before anything is allocated.
inline bool IsAllocatableCount(int64_t count, size_t element_size) {
  return count >= 0 && count <= std::numeric_limits<int32_t>::max() / int64_t(element_size);
}

// Whether `count` elements, each of at least `element_size` bytes in the stream, can still follow
// in it; logs when they cannot. A count read from a damaged file is refused here, before it sizes
// anything.
bool FitsInStream(InputStream* in, int64_t count, size_t element_size);

// The elements of an array of `count` with its tail padding, which fills it up to a multiple of
// `padding_multiple` elements. Every array of the network files pads to a multiple of 1, which is
// none.
inline int64_t PaddedCount(int64_t count, int64_t padding_multiple) {
  return (count + padding_multiple - 1) / padding_multiple * padding_multiple;
}

// `count` elements of `element_size` bytes at the next multiple of 16 from the stream's start,
// then their tail padding, which is skipped. `out` must have zeroed room for the padded count.
bool ReadPrimitiveArray(InputStream* in, int64_t count, size_t element_size, void* out,
                        int64_t padding_multiple = 1);
template <typename T>
bool ReadPrimitiveArray(InputStream* in, int64_t count, AlignedArray<T>* out,
                        int64_t padding_multiple = 1) {
  if (count == 0) {
    out->reset();
    return true;
  }
  // A negative count, or one too large to hold, fails as its allocation would; one that the
  // stream cannot hold is refused before anything is allocated for it.
  const int64_t room = PaddedCount(count, padding_multiple);
  const bool allocatable = IsAllocatableCount(room, sizeof(T));
  if (allocatable && !FitsInStream(in, count, sizeof(T))) return false;
  if (!allocatable || !out->Allocate(count, room)) {
    LogError("Failed to allocate memory for primitive array");
    return false;
  }
  return ReadPrimitiveArray(in, count, sizeof(T), out->get(), padding_multiple);
}

// An empty array writes nothing, and must hold no memory; any other must hold exactly `count`
// elements, so that a count changed after its array was read cannot write past it. Zero bytes
// follow the elements up to a multiple of `padding_multiple` elements.
bool WritePrimitiveArray(OutputStream* out, int64_t count, size_t element_size, const void* data,
                         size_t held, int64_t padding_multiple = 1);

// What an absent field means.
enum class Absent {
  kDefault,     // Takes its default; an array stays empty.
  kRequired,    // Refuses the record.
  kCountBound,  // Refuses the record unless its count is 0.
};

template <typename Record>
struct Field {
  uint8_t id;
  std::string name;
  std::vector<std::string> needs;  // Fields that must have been read first, checked in order.
  Absent absent = Absent::kDefault;
  std::function<bool(Record&, InputStream*)> read;
  std::function<bool(const Record&, OutputStream*)> write;
  std::function<void(Record&)> set_default;
  std::function<int64_t(const Record&)> count;  // For kCountBound.
  std::string missing_message;                  // For kRequired, when not the usual one.
  // A union names the member that failed, or the kind that it does not know, in place of the
  // field's own failure line.
  bool logs_own_failure = false;
};

template <typename Record>
class Schema {
 public:
  template <typename V>
  using Ref = std::function<V&(Record&)>;
  using Count = std::function<int64_t(const Record&)>;

  explicit Schema(std::string type_name) : type_name_(std::move(type_name)) {}

  const std::string& type_name() const { return type_name_; }

  Schema& Add(Field<Record> field) {
    fields_.push_back(std::move(field));
    return *this;
  }

  // The last field added is required.
  Schema& Required() {
    fields_.back().absent = Absent::kRequired;
    return *this;
  }

  // A scalar stored as its bytes; an enumeration as int32.
  template <typename V>
  Schema& Scalar(uint8_t id, std::string name, Ref<V> ref, V fallback) {
    static_assert(std::is_arithmetic_v<V>);
    Field<Record> field = {id, std::move(name)};
    field.read = [ref](Record& r, InputStream* in) {
      if constexpr (std::is_same_v<V, bool>) {
        // Any byte but 0 is true; a bool holding another bit pattern would be undefined.
        uint8_t byte;
        if (!in->Read(&byte, 1)) return false;
        ref(r) = byte != 0;
        return true;
      } else {
        return in->Read(&ref(r), sizeof(V));
      }
    };
    field.write = [ref](const Record& r, OutputStream* out) {
      return out->Write(&ref(const_cast<Record&>(r)), sizeof(V));
    };
    field.set_default = [ref, fallback](Record& r) { ref(r) = fallback; };
    return Add(std::move(field));
  }

  template <typename V>
  Schema& Scalar(uint8_t id, std::string name, V Record::*member, V fallback) {
    return Scalar<V>(id, std::move(name), Member(member), fallback);
  }

  // An enumeration stored as int32, which must hold one of `known`: what the rest of the system
  // does with a value is chosen by it, so an unknown one is refused here.
  Schema& Enumeration(uint8_t id, std::string name, int32_t Record::*member, int32_t fallback,
                      std::vector<int32_t> known) {
    Scalar<int32_t>(id, name, member, fallback);
    fields_.back().read = [member, known, name](Record& r, InputStream* in) {
      if (!in->Read(&(r.*member), sizeof(int32_t))) return false;
      for (int32_t value : known) {
        if (r.*member == value) return true;
      }
      LogError("%d is not a known %s", r.*member, name.c_str());
      return false;
    };
    return *this;
  }

  // A primitive array of `count` elements. An obsolete array is one whose count is 0 unless the
  // record's version and kind give it data; it is required but may be empty.
  template <typename E>
  Schema& Array(uint8_t id, std::string name, Ref<AlignedArray<E>> ref, Count count,
                std::vector<std::string> needs, Absent absent) {
    Field<Record> field = {id, std::move(name), std::move(needs), absent};
    field.read = [ref, count](Record& r, InputStream* in) {
      return ReadPrimitiveArray(in, count(r), &ref(r));
    };
    field.write = [ref, count](const Record& r, OutputStream* out) {
      const AlignedArray<E>& array = ref(const_cast<Record&>(r));
      return WritePrimitiveArray(out, count(r), sizeof(E), array.get(), array.size());
    };
    field.count = count;
    return Add(std::move(field));
  }

  template <typename E>
  Schema& Array(uint8_t id, std::string name, AlignedArray<E> Record::*member, Count count,
                std::vector<std::string> needs, Absent absent) {
    return Array<E>(id, std::move(name), Member(member), std::move(count), std::move(needs),
                    absent);
  }

  // Records one after the other, or for pointers a 0 byte for a null one.
  template <typename E>
  Schema& Records(uint8_t id, std::string name, std::vector<E> Record::*member, Count count,
                  std::vector<std::string> needs, Absent absent);
  template <typename E>
  Schema& Records(uint8_t id, std::string name, std::vector<std::unique_ptr<E>> Record::*member,
                  Count count, std::vector<std::string> needs, Absent absent);

  bool Read(Record& record, InputStream* in) const;
  bool Write(const Record& record, OutputStream* out) const;

 private:
  template <typename V>
  static Ref<V> Member(V Record::*member) {
    return [member](Record& r) -> V& { return r.*member; };
  }

  int IndexOf(uint8_t id) const;
  int IndexOf(const std::string& name) const;
  bool SettleAbsent(Record& record, const std::vector<bool>& seen) const;

  std::string type_name_;
  std::vector<Field<Record>> fields_;
};

// Record arrays fail alike whether inline or by pointer.
bool ReportElementFailure(bool reading, size_t index);
// A record takes at least its field count's byte, so no more records than bytes can follow.
bool CheckRecordCount(InputStream* in, int64_t count, size_t element_size);

// A writer writes as many elements as the count field says, no more and no fewer.
bool CheckArrayToWrite(int64_t count, size_t held);

template <typename Record>
template <typename E>
Schema<Record>& Schema<Record>::Records(uint8_t id, std::string name,
                                        std::vector<E> Record::*member, Count count,
                                        std::vector<std::string> needs, Absent absent) {
  Field<Record> field = {id, std::move(name), std::move(needs), absent};
  field.read = [member, count](Record& r, InputStream* in) {
    const int64_t n = count(r);
    if (!CheckRecordCount(in, n, sizeof(E))) return false;
    auto& elements = r.*member;
    elements = std::vector<E>(n);
    for (size_t i = 0; i < elements.size(); ++i) {
      if (!elements[i].Read(in)) return ReportElementFailure(true, i);
    }
    return true;
  };
  field.write = [member, count](const Record& r, OutputStream* out) {
    const auto& elements = r.*member;
    if (!CheckArrayToWrite(count(r), elements.size())) return false;
    for (size_t i = 0; i < elements.size(); ++i) {
      if (!elements[i].Write(out)) return ReportElementFailure(false, i);
    }
    return true;
  };
  field.count = count;
  return Add(std::move(field));
}

template <typename Record>
template <typename E>
Schema<Record>& Schema<Record>::Records(uint8_t id, std::string name,
                                        std::vector<std::unique_ptr<E>> Record::*member,
                                        Count count, std::vector<std::string> needs,
                                        Absent absent) {
  Field<Record> field = {id, std::move(name), std::move(needs), absent};
  field.read = [member, count](Record& r, InputStream* in) {
    const int64_t n = count(r);
    if (!CheckRecordCount(in, n, sizeof(E))) return false;
    auto& elements = r.*member;
    elements.clear();
    for (int64_t i = 0; i < n; ++i) {
      elements.push_back(std::make_unique<E>());
      if (!elements.back()->Read(in)) return ReportElementFailure(true, i);
    }
    return true;
  };
  field.write = [member, count](const Record& r, OutputStream* out) {
    const auto& elements = r.*member;
    if (!CheckArrayToWrite(count(r), elements.size())) return false;
    for (size_t i = 0; i < elements.size(); ++i) {
      if (elements[i] == nullptr) {
        const uint8_t no_fields = 0;
        if (!out->Write(&no_fields, 1)) {
          LogError("Failed to write out null pointer");
          return false;
        }
      } else if (!elements[i]->Write(out)) {
        return ReportElementFailure(false, i);
      }
    }
    return true;
  };
  field.count = count;
  return Add(std::move(field));
}

template <typename Record>
int Schema<Record>::IndexOf(uint8_t id) const {
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (fields_[i].id == id) return i;
  }
  return -1;
}

template <typename Record>
int Schema<Record>::IndexOf(const std::string& name) const {
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (fields_[i].name == name) return i;
  }
  return -1;
}

template <typename Record>
bool Schema<Record>::Read(Record& record, InputStream* in) const {
  uint8_t field_count;
  if (!in->Read(&field_count, 1)) {
    LogError("Failed to read field_count for %s", type_name_.c_str());
    return false;
  }
  std::vector<bool> seen(fields_.size());
  for (int i = 0; i < field_count; ++i) {
    uint8_t id;
    if (!in->Read(&id, 1)) {
      LogError("Failed to read field_id for %s", type_name_.c_str());
      return false;
    }
    const int index = IndexOf(id);
    if (index < 0) {
      LogError("Unknown field id %d in %s\n", id, type_name_.c_str());
      return false;
    }
    const Field<Record>& field = fields_[index];
    for (const std::string& need : field.needs) {
      if (!seen[IndexOf(need)]) {
        LogError("%s has not been set yet, but is a dependency for %s.", need.c_str(),
                 field.name.c_str());
        return false;
      }
    }
    if (!field.read(record, in)) {
      if (!field.logs_own_failure) LogError("Failed to read %s", field.name.c_str());
      return false;
    }
    seen[index] = true;
  }
  return SettleAbsent(record, seen);
}

template <typename Record>
bool Schema<Record>::SettleAbsent(Record& record, const std::vector<bool>& seen) const {
  for (size_t i = 0; i < fields_.size(); ++i) {
    const Field<Record>& field = fields_[i];
    if (seen[i]) continue;
    const bool refused = field.absent == Absent::kRequired ||
                         (field.absent == Absent::kCountBound && field.count(record) != 0);
    if (refused && !field.missing_message.empty()) {
      LogError("%s", field.missing_message.c_str());
      return false;
    }
    if (refused) {
      LogError("%s has not been set yet.", field.name.c_str());
      return false;
    }
    if (field.set_default) field.set_default(record);
  }
  return true;
}

template <typename Record>
bool Schema<Record>::Write(const Record& record, OutputStream* out) const {
  const uint8_t field_count = fields_.size();
  if (!out->Write(&field_count, 1)) {
    LogError("Failed to write field_count for %s", type_name_.c_str());
    return false;
  }
  for (const Field<Record>& field : fields_) {
    if (!out->Write(&field.id, 1)) {
      LogError("Failed to write field id for %s", field.name.c_str());
      return false;
    }
    if (!field.write(record, out)) {
      if (!field.logs_own_failure) LogError("Failed to write %s", field.name.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace speech_data
