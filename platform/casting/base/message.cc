#include <skyra/looper.h>
#include <skyra/message.h>

namespace skyra {

void AMessage::setInt32(const char* name, int32_t value) { mFields[name] = value; }

void AMessage::setString(const char* name, const char* text, int length) {
  mFields[name] = length < 0 ? AString(text) : AString(std::string(text, length).c_str());
}

void AMessage::setObject(const char* name, const sp<RefBase>& object) { mFields[name] = object; }

template <typename T>
bool AMessage::find(const char* name, T* value) const {
  const auto field = mFields.find(name);
  if (field == mFields.end() || !std::holds_alternative<T>(field->second)) return false;
  *value = std::get<T>(field->second);
  return true;
}

bool AMessage::findInt32(const char* name, int32_t* value) const { return find(name, value); }

bool AMessage::findString(const char* name, AString* text) const { return find(name, text); }

bool AMessage::findObject(const char* name, sp<RefBase>* object) const {
  return find(name, object);
}

sp<AMessage> AMessage::dup() const {
  sp<AMessage> copy = new AMessage(mWhat, mTarget);
  copy->mFields = mFields;
  return copy;
}

void AMessage::post() { ALooper::post(this); }

}  // namespace skyra
