#include <skyra/json.h>

#include <nlohmann/json.hpp>

namespace skyra {

ssize_t JSONValue::Parse(const char* text, size_t length, JSONValue* value) {
  auto parsed = nlohmann::json::parse(text, text + length, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) return -1;
  value->mValue = std::make_shared<nlohmann::json>(std::move(parsed));
  return length;
}

bool JSONValue::getObject(sp<JSONObject>* object) const {
  if (mValue == nullptr || !mValue->is_object()) return false;
  *object = new JSONObject(mValue);
  return true;
}

}  // namespace skyra
