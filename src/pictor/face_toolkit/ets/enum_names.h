// The names of an enumeration whose values are consecutive, for one that text streams hold by name
// and binary streams as an int32.
#pragma once

#include "pictor/face_toolkit/ebs/ebs_string.h"
#include "pictor/face_toolkit/ert/error.h"
#include "pictor/face_toolkit/esm/in_stream.h"
#include "pictor/face_toolkit/esm/out_stream.h"

namespace pictor {

template <class Enum>
class ets_EnumNames {
 public:
  // The two formats are those of the errors about an unknown name (%s) and number (%i).
  template <int32_t kCount>
  constexpr ets_EnumNames(Enum first, const char* const (&names)[kCount], const char* badName,
                          const char* badNumber)
      : firstE(first), countE(kCount), namesE(names), badNameE(badName), badNumberE(badNumber) {}

  Enum value(const ebs_String& name) const {
    for (int32_t i = 0; i < countE; ++i) {
      if (name == namesE[i]) return static_cast<Enum>(firstE + i);
    }
    throw ert_Error(badNameE, name);
  }

  const char* name(Enum value) const {
    const int32_t number = value;
    if (number < firstE || number >= firstE + countE) throw ert_Error(badNumberE, number);
    return namesE[number - firstE];
  }

  // A binary stream holds the number, not the name. The name's characters alone, with no length
  // and no delimiter, could not be read back from binary data: the reader's word runs on up to a
  // blank, into the bytes that follow. The stored forms that hold such a value (the warps' type and
  // alignment type among them) give it four bytes, which this writes.
  esm_OutStream& write(esm_OutStream& out, Enum value) const {
    return out.isText() ? out << name(value) : out << static_cast<int32_t>(value);
  }

  // Binary data may hold any number.
  esm_InStream& read(esm_InStream& in, Enum& target) const {
    if (in.isText()) {
      ebs_String word;
      word.readWord(in);
      target = value(word);
    } else {
      target = static_cast<Enum>(in.value<int32_t>());
    }
    return in;
  }

 private:
  int32_t firstE;
  int32_t countE;
  const char* const* namesE;
  const char* badNameE;
  const char* badNumberE;
};

}  // namespace pictor
