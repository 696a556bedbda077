// Base types: the phone or diphone classes that a unit-selection target asks for. Each lists the
// models that belong to it. A flexible base type keeps its fields itself; a fast one reads and
// writes a record inside a memory-mapped voice file.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vocalis/synthesis/unit_selection/core/acoustic_characterisation.h"

namespace speech::fenra {

// The name field of stored base types: 8 bytes, zero-padded, with no terminating zero when full.
inline constexpr int kBaseTypeNameBytes = 8;

// What the name field keeps of `name`: its characters up to the first zero byte, at most 8.
std::string StoredBaseTypeName(const std::string& name);

class BaseType {
 public:
  virtual ~BaseType() = default;

  virtual std::string name() const = 0;
  // Keeps at most the first 8 characters.
  virtual void set_name(const std::string& name) = 0;
  virtual int32_t meta_model_id() const = 0;
  virtual void set_meta_model_id(int32_t id) = 0;
  // The base type's index in its voice.
  virtual int32_t id() const = 0;
  virtual void set_id(int32_t id) = 0;
  // Null, with an error for a flexible base type, when there is none of that name.
  virtual const AcousticCharacterisation* GetAcousticCharacterisation(
      const std::string& name) const = 0;

  std::vector<int32_t> models;  // The ids of the models of this base type.
};

// Over a record that starts with the name (8 bytes), the meta-model id and the id (int32 each),
// which the record's owner keeps alive.
class FastBaseType : public BaseType {
 public:
  static constexpr int kHeaderBytes = kBaseTypeNameBytes + 8;

  void set_record(char* record) { record_ = record; }
  char* record() const { return record_; }

  std::string name() const override;
  void set_name(const std::string& name) override;
  int32_t meta_model_id() const override;
  void set_meta_model_id(int32_t id) override;
  int32_t id() const override;
  void set_id(int32_t id) override;
  const AcousticCharacterisation* GetAcousticCharacterisation(
      const std::string& name) const override {
    return nullptr;
  }

  // Copies the id, the meta-model id and the name, in this order.
  void CopyFrom(const BaseType& other);

 private:
  char* record_ = nullptr;
};

class FlexibleBaseType : public BaseType {
 public:
  std::string name() const override { return name_; }
  void set_name(const std::string& name) override { name_ = StoredBaseTypeName(name); }
  int32_t meta_model_id() const override { return meta_model_id_; }
  void set_meta_model_id(int32_t id) override { meta_model_id_ = id; }
  int32_t id() const override { return id_; }
  void set_id(int32_t id) override { id_ = id; }
  const AcousticCharacterisation* GetAcousticCharacterisation(
      const std::string& name) const override;

  // Copies the name, the ids and every characterisation of `other`; the model list is left to the
  // voice that holds the models. The flexible voice's conversion from another flexible voice
  // rebuilds its base types through this copy, so it copies what a fast base type's copy would
  // and the characterisations that only a flexible base type holds.
  void CopyFrom(const FlexibleBaseType& other);

  // Takes the characterisation, replacing one of the same name.
  void SetAcousticCharacterisation(const std::string& name,
                                   std::unique_ptr<AcousticCharacterisation> value);
  const std::map<std::string, std::unique_ptr<AcousticCharacterisation>>& characterisations()
      const {
    return characterisations_;
  }

 private:
  std::map<std::string, std::unique_ptr<AcousticCharacterisation>> characterisations_;
  std::string name_;
  int32_t meta_model_id_ = -1;
  int32_t id_ = -1;
};

// Finds a characterisation by name, reporting one that is missing.
const AcousticCharacterisation* FindCharacterisation(
    const std::map<std::string, std::unique_ptr<AcousticCharacterisation>>& characterisations,
    const std::string& name);

}  // namespace speech::fenra
