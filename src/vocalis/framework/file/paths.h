// Operations on the text of paths; none looks at the file system.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace speech::tts {

inline bool IsAbsolutePath(std::string_view path) { return !path.empty() && path.front() == '/'; }

// Joins the pieces that are not empty with one '/' between each two.
std::string JoinPath(std::initializer_list<std::string_view> pieces);
inline std::string JoinPath(std::string_view directory, std::string_view name) {
  return JoinPath({directory, name});
}

// `relative` below `root`: its empty and "." pieces dropped and each ".." taking back the piece
// before it, a leading '/' meaning `root` itself. Null when a ".." would climb above `root`.
std::optional<std::string> PathBelow(std::string_view root, std::string_view relative);

// Resolves every "../", which the asset manager does not understand. One that would leave the
// package is dropped.
std::string NormalizeAssetPath(std::string path);

}  // namespace speech::tts
