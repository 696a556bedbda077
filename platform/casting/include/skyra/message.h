// Messages: a code and named fields, addressed to a handler on a looper.
#pragma once

#include <skyra/ref_base.h>

#include <cstdint>
#include <map>
#include <string>
#include <variant>

namespace skyra {

class AString {
 public:
  AString(const char* text = "") : mText(text) {}

  void append(const AString& text) { mText += text.mText; }
  void append(int number) { mText += std::to_string(number); }
  void clear() { mText.clear(); }
  bool empty() const { return mText.empty(); }
  const char* c_str() const { return mText.c_str(); }

 private:
  std::string mText;
};

class AMessage : public RefBase {
 public:
  AMessage(uint32_t what, int32_t target) : mWhat(what), mTarget(target) {}

  uint32_t what() const { return mWhat; }
  int32_t target() const { return mTarget; }

  // A length of -1 takes the whole zero-terminated text.
  void setInt32(const char* name, int32_t value);
  void setString(const char* name, const char* text, int length = -1);
  void setObject(const char* name, const sp<RefBase>& object);

  // False when there is no such field of that type.
  bool findInt32(const char* name, int32_t* value) const;
  bool findString(const char* name, AString* text) const;
  bool findObject(const char* name, sp<RefBase>* object) const;

  sp<AMessage> dup() const;

  // Queues the message on its target's looper. One whose target has gone is dropped.
  void post();

 private:
  template <typename T>
  bool find(const char* name, T* value) const;

  const uint32_t mWhat;
  const int32_t mTarget;
  std::map<std::string, std::variant<int32_t, AString, sp<RefBase>>> mFields;
};

}  // namespace skyra
