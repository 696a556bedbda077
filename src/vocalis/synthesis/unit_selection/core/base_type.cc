#include "vocalis/synthesis/unit_selection/core/base_type.h"

#include <cstring>

#include "base/bytes.h"
#include "vocalis/framework/log/engine_log.h"

namespace speech::fenra {
namespace {

constexpr int kMetaModelIdOffset = kBaseTypeNameBytes;
constexpr int kIdOffset = kBaseTypeNameBytes + 4;

}  // namespace

std::string StoredBaseTypeName(const std::string& name) {
  return std::string(name.c_str(), strnlen(name.c_str(), kBaseTypeNameBytes));
}

const AcousticCharacterisation* FindCharacterisation(
    const std::map<std::string, std::unique_ptr<AcousticCharacterisation>>& characterisations,
    const std::string& name) {
  const auto found = characterisations.find(name);
  if (found == characterisations.end()) {
    FENRA_LOG_ERROR("Acoustic characterisation \"%s\" not found", name.c_str());
    return nullptr;
  }
  return found->second.get();
}

std::string FastBaseType::name() const {
  return std::string(record_, strnlen(record_, kBaseTypeNameBytes));
}

// The copy stops at the first zero byte of `name`, as a C string's would, and the rest of the
// field is zero: nothing after an embedded zero reaches the stored record.
void FastBaseType::set_name(const std::string& name) {
  const std::string kept = StoredBaseTypeName(name);
  std::memset(record_, 0, kBaseTypeNameBytes);
  std::memcpy(record_, kept.data(), kept.size());
}

int32_t FastBaseType::meta_model_id() const {
  return base::LoadLittleEndian<int32_t>(record_ + kMetaModelIdOffset);
}

void FastBaseType::set_meta_model_id(int32_t id) {
  base::StoreLittleEndian(id, record_ + kMetaModelIdOffset);
}

int32_t FastBaseType::id() const { return base::LoadLittleEndian<int32_t>(record_ + kIdOffset); }

void FastBaseType::set_id(int32_t id) { base::StoreLittleEndian(id, record_ + kIdOffset); }

void FastBaseType::CopyFrom(const BaseType& other) {
  set_id(other.id());
  set_meta_model_id(other.meta_model_id());
  set_name(other.name());
}

void FlexibleBaseType::CopyFrom(const FlexibleBaseType& other) {
  set_id(other.id());
  set_meta_model_id(other.meta_model_id());
  set_name(other.name());
  characterisations_.clear();
  for (const auto& [name, value] : other.characterisations_) {
    characterisations_[name] = value->Clone();
  }
}

const AcousticCharacterisation* FlexibleBaseType::GetAcousticCharacterisation(
    const std::string& name) const {
  return FindCharacterisation(characterisations_, name);
}

void FlexibleBaseType::SetAcousticCharacterisation(
    const std::string& name, std::unique_ptr<AcousticCharacterisation> value) {
  characterisations_[name] = std::move(value);
}

}  // namespace speech::fenra
