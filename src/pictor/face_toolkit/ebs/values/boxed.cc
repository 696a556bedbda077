#include "pictor/face_toolkit/ebs/values/boxed.h"

#include <algorithm>
#include <cstdlib>

#include "base/numbers.h"
#include "base/numeric.h"
#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {
namespace {

// A number is followed by a blank in text.
template <class Box>
void describeNumber(ebs_Schema<Box>& s) {
  s.field("", &Box::valueE).suffix(" ");
  s.tightConvertText();
}

// Integers convert to their low bits. A floating-point value beyond the target's range, where the
// conversion would be undefined, gives the nearest limit (NaN gives 0).
template <class Target, class Source>
Target convertNumber(Source value) {
  if constexpr (std::is_integral_v<Target> && std::is_floating_point_v<Source>) {
    return base::SaturatingCast<Target>(value);
  } else {
    return static_cast<Target>(value);
  }
}

// The leading number of a text, as atol and strtod read it; an integer beyond the int32 range gives
// the nearest limit, as atol does with 32-bit longs, on every target.
template <class T>
T leadingNumber(const ebs_String& text) {
  if constexpr (std::is_integral_v<T>) {
    const long long number = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<T>(std::clamp<long long>(number, INT32_MIN, INT32_MAX));
  } else {
    return static_cast<T>(base::StrToDouble(text.c_str()));
  }
}

[[noreturn]] void throwCannotUnbox(const ebs_Object& box, const char* signature, const char* type) {
  throw ert_Error("%s:\ncannot convert '%s' to %s", signature, box.className(), type);
}

}  // namespace

EBS_DEFINE_VALUE_CLASS(ebs_BoolObj);
EBS_DEFINE_VALUE_CLASS(ebs_IntObj);
EBS_DEFINE_VALUE_CLASS(ebs_Int64Obj);
EBS_DEFINE_VALUE_CLASS(ebs_FloatObj);
EBS_DEFINE_VALUE_CLASS(ebs_DoubleObj);
EBS_DEFINE_VALUE_CLASS(ebs_StringObj);

void ebs_IntObj::describe(ebs_Schema<Self>& s) { describeNumber(s); }
void ebs_FloatObj::describe(ebs_Schema<Self>& s) { describeNumber(s); }
void ebs_DoubleObj::describe(ebs_Schema<Self>& s) { describeNumber(s); }

void ebs_Int64Obj::describe(ebs_Schema<Self>& s) {
  describeNumber(s);
  const auto convert = [](Self& self, const auto& box) {
    self.valueE = convertNumber<int64_t>(box.valueE);
  };
  s.assignFrom<ebs_IntObj>(convert);
  s.assignFrom<ebs_FloatObj>(convert);
}

void ebs_BoolObj::describe(ebs_Schema<Self>& s) {
  s.field("", &Self::valueE).suffix("");
  s.tightConvertText();
}

void ebs_StringObj::describe(ebs_Schema<Self>& s) { s.field("", &Self::valueE).suffix(""); }

template <class T>
T ebs_unbox(const ebs_Object& box, const char* signature) {
  if (const auto* number = ebs_cast<ebs_IntObj>(&box)) return convertNumber<T>(number->valueE);
  if (const auto* number = ebs_cast<ebs_Int64Obj>(&box)) return convertNumber<T>(number->valueE);
  if (const auto* number = ebs_cast<ebs_FloatObj>(&box)) return convertNumber<T>(number->valueE);
  if (const auto* number = ebs_cast<ebs_DoubleObj>(&box)) return convertNumber<T>(number->valueE);
  if (const auto* text = ebs_cast<ebs_StringObj>(&box)) return leadingNumber<T>(text->valueE);
  throwCannotUnbox(box, signature,
                   std::is_integral_v<T>      ? "int32"
                   : std::is_same_v<T, float> ? "float"
                                              : "double");
}

template int32_t ebs_unbox<int32_t>(const ebs_Object&, const char*);
template float ebs_unbox<float>(const ebs_Object&, const char*);
template double ebs_unbox<double>(const ebs_Object&, const char*);

template <>
bool ebs_unbox<bool>(const ebs_Object& box, const char* signature) {
  if (const auto* truth = ebs_cast<ebs_BoolObj>(&box)) return truth->valueE;
  if (const auto* number = ebs_cast<ebs_Int64Obj>(&box)) return number->valueE != 0;
  if (const auto* number = ebs_cast<ebs_IntObj>(&box)) return number->valueE != 0;
  throwCannotUnbox(box, signature, "bool");
}

const ebs_String& ebs_unboxString(const ebs_Object& box, const char* signature) {
  if (const auto* text = ebs_cast<ebs_StringObj>(&box)) return text->valueE;
  throwCannotUnbox(box, signature, "const ebs_String&");
}

}  // namespace pictor
