// The XMP metadata that marks a GIF or a collage as one of the application's creations.
#pragma once

#include <map>
#include <string>

namespace pictor {

inline constexpr char kCreationsNamespace[] = "http://ns.velmor.example/kelvra/1.0/creations/";
inline constexpr char kCreationsPrefix[] = "VashCreations";

using XmpProperties = std::map<std::string, std::string>;

// Serialises the properties of one namespace. Logs and returns false on failure, as when the prefix
// belongs to another namespace already. Any thread may call it.
bool CreateXmpPacket(const std::string& namespace_uri, const std::string& prefix,
                     const XmpProperties& properties, std::string* packet);

}  // namespace pictor
