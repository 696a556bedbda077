#include "pictor/export/xmp/xmp_packet.h"

#include <exempi/xmp.h>

#include <memory>

#include "base/logging.h"
#include "base/mutex.h"
#include "base/strings.h"

#undef LOG_SOURCE
#define LOG_SOURCE "editing/util/encoding/metadata/xmp_utility"

namespace pictor {
namespace {

// The metadata toolkit's namespace registry and its one-time set-up are process-wide and not safe
// for threads. A GIF encode and a collage on two threads would otherwise register and look up
// prefixes at once, which can corrupt the registry or hand one packet another call's prefix, so
// every packet is built under this one lock. Callers see no other difference.
base::Mutex toolkit_mutex;

auto NewXmpString() {
  return std::unique_ptr<_XmpString, decltype(&xmp_string_free)>(xmp_string_new(), xmp_string_free);
}

bool RegisterNamespace(const std::string& namespace_uri, const std::string& prefix) {
  const auto granted = NewXmpString();
  const bool registered =
      xmp_register_namespace(namespace_uri.c_str(), prefix.c_str(), granted.get());
  const char* actual = xmp_string_cstr(granted.get());
  if (registered && base::StripSuffix(actual, ":") == prefix) return true;
  LOG(ERROR) << "RegisterNamespace failed.";
  LOG(ERROR) << "Desired prefix: " << prefix;
  LOG(ERROR) << "Actual prefix: " << actual;
  return false;
}

}  // namespace

bool CreateXmpPacket(const std::string& namespace_uri, const std::string& prefix,
                     const XmpProperties& properties, std::string* packet) {
  base::MutexLock lock(&toolkit_mutex);
  static const bool initialized = xmp_init();
  if (!initialized) {
    LOG(ERROR) << "failed to initialize";
    return false;
  }
  if (!RegisterNamespace(namespace_uri, prefix)) return false;

  const std::unique_ptr<_Xmp, decltype(&xmp_free)> metadata(xmp_new_empty(), xmp_free);
  for (const auto& [name, value] : properties) {
    if (!xmp_set_property(metadata.get(), namespace_uri.c_str(), name.c_str(), value.c_str(), 0)) {
      LOG(ERROR) << "Failed to set the XMP property " << name;
      return false;
    }
  }
  const auto text = NewXmpString();
  if (!xmp_serialize(metadata.get(), text.get(), /*options=*/0, /*padding=*/0)) {
    LOG(ERROR) << "Failed to serialize the XMP properties";
    return false;
  }
  packet->assign(xmp_string_cstr(text.get()), xmp_string_len(text.get()));
  return true;
}

}  // namespace pictor
