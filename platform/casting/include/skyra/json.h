// JSON texts, parsed into reference-counted objects.
#pragma once

#include <skyra/ref_base.h>
#include <sys/types.h>

#include <nlohmann/json_fwd.hpp>

namespace skyra {

class JSONObject : public RefBase {
 public:
  explicit JSONObject(std::shared_ptr<const nlohmann::json> members)
      : mMembers(std::move(members)) {}

  const nlohmann::json& members() const { return *mMembers; }

 private:
  const std::shared_ptr<const nlohmann::json> mMembers;
};

class JSONValue {
 public:
  // The number of bytes parsed, or a negative number for a syntax error.
  static ssize_t Parse(const char* text, size_t length, JSONValue* value);

  // False when the value is not an object.
  bool getObject(sp<JSONObject>* object) const;

 private:
  std::shared_ptr<const nlohmann::json> mValue;
};

}  // namespace skyra
