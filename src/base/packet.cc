#include "base/packet.h"

#include "base/static_map.h"

namespace morvane::packet_internal {

// The check's place is named by the header's path within the sources: the compiler's own name
// for a file is the path that the build happened to use, which would differ from one build to
// the next and show where that build ran.
constexpr char kHeaderPath[] = "base/packet.h";

util::Status TypeError(const HolderBase* holder, const std::string& expected_type, int line) {
  const std::string failure =
      holder == nullptr
          ? "!IsEmpty() Got an empty Packet but expected it to be of type " + expected_type
          : base::StrCat("holder_->As<T>() != nullptr The Packet stores '", holder->TypeName(),
                         "', but '", expected_type, "' was requested.");
  return util::Status(
      util::error::INTERNAL,
      base::FormatToString("RET_CHECK failure (%s:%d) %s", kHeaderPath, line, failure.c_str()));
}

}  // namespace morvane::packet_internal

namespace morvane {
namespace {

// Built on first use and never destroyed, so that start-up code anywhere may enter names.
base::StaticMap<std::string, uint32_t>& IdsByName() {
  static auto* const map = new base::StaticMap<std::string, uint32_t>;
  return *map;
}

base::StaticMap<uint32_t, std::string>& NamesById() {
  static auto* const map = new base::StaticMap<uint32_t, std::string>;
  return *map;
}

}  // namespace

void RegisterPacketTypeName(const std::string& name, uint32_t type_id,
                            const std::string& location) {
  IdsByName().RegisterStaticValue(name, location, type_id);
  NamesById().RegisterStaticValue(type_id, location, name);
}

const uint32_t* PacketTypeIdOfName(const std::string& name) { return IdsByName().GetValue(name); }

const std::string* PacketTypeNameOfId(uint32_t type_id) { return NamesById().GetValue(type_id); }

}  // namespace morvane
