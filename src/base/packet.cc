#include "base/packet.h"

namespace morvane::packet_internal {

util::Status TypeError(const HolderBase* holder, const std::string& expected_type) {
  const std::string failure =
      holder == nullptr
          ? "!IsEmpty() Got an empty Packet but expected it to be of type " + expected_type
          : base::StrCat("holder_->As<T>() != nullptr The Packet stores '", holder->TypeName(),
                         "', but '", expected_type, "' was requested.");
  return util::Status(
      util::error::INTERNAL,
      base::FormatToString("RET_CHECK failure (%s:%d) %s", __FILE__, __LINE__, failure.c_str()));
}

}  // namespace morvane::packet_internal
