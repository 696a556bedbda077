#include "pictor/face_toolkit/ets/geometry/alt_type.h"

#include "pictor/face_toolkit/ets/enum_names.h"

namespace pictor {
namespace {

constexpr const char* kNames[] = {"ets_IDENTITY",     "ets_TRANS",    "ets_TRANS_SCALE",
                                  "ets_RIGID",        "ets_LINEAR",   "ets_TRANS_SCALE_XYZ",
                                  "ets_RIGID_MIRROR", "ets_RIGID_L2", "ets_RIGID_MIRROR_L2"};

constexpr ets_EnumNames<ets_AltType> kAltTypes(
    ets_IDENTITY, kNames, "ets_AltType ets_altType( ebs_String stringA ): invalid string '%s'",
    "ebs_String ets_string( ets_AltType altTypeA ): invalid type number '%i'");

}  // namespace

ets_AltType ets_altType(const ebs_String& name) { return kAltTypes.value(name); }

ebs_String ets_string(ets_AltType type) { return kAltTypes.name(type); }

esm_OutStream& operator<<(esm_OutStream& out, ets_AltType type) {
  return kAltTypes.write(out, type);
}

esm_InStream& operator>>(esm_InStream& in, ets_AltType& type) { return kAltTypes.read(in, type); }

}  // namespace pictor
