#include "vocalis/framework/file/paths.h"

#include <vector>

#include "base/strings.h"

namespace speech::tts {

std::string JoinPath(std::initializer_list<std::string_view> pieces) {
  std::string path;
  for (std::string_view piece : pieces) {
    if (piece.empty()) continue;
    if (!path.empty()) {
      if (path.back() != '/') path += '/';
      if (piece.front() == '/') piece.remove_prefix(1);
    }
    path += piece;
  }
  return path;
}

std::optional<std::string> PathBelow(std::string_view root, std::string_view relative) {
  std::vector<std::string_view> pieces;
  while (!relative.empty()) {
    const size_t slash = relative.find('/');
    const std::string_view piece = relative.substr(0, slash);
    relative.remove_prefix(slash == std::string_view::npos ? relative.size() : slash + 1);
    if (piece.empty() || piece == ".") continue;
    if (piece != "..") {
      pieces.push_back(piece);
    } else if (pieces.empty()) {
      return std::nullopt;
    } else {
      pieces.pop_back();
    }
  }
  std::string path(root);
  for (std::string_view piece : pieces) path = JoinPath(path, piece);
  return path;
}

std::string NormalizeAssetPath(std::string path) {
  constexpr std::string_view kLeadingParent = "../";
  constexpr std::string_view kInnerParent = "/../";
  while (true) {
    while (base::StartsWith(path, kLeadingParent)) path.erase(0, kLeadingParent.size());
    const size_t parent = path.find(kInnerParent);
    if (parent == std::string::npos) return path;
    const size_t slash = std::string_view(path).substr(0, parent).rfind('/');
    const size_t folder = slash == std::string::npos ? 0 : slash + 1;
    path.erase(folder, parent + kInnerParent.size() - folder);
  }
}

}  // namespace speech::tts
