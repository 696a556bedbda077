#include "pictor/face_toolkit/ebs/paths.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "pictor/face_toolkit/esm/file_stream.h"

namespace pictor {

bool ebs_explicitLocalPath(const ert_String& path) {
  return path[0] == '.' && (path[1] == '/' || path[1] == '\\');
}

ert_String ebs_resolvePath(const ert_String& name, const char* variable, int32_t mode,
                           bool* found) {
  if (found) *found = false;
  const char* searchPath = std::getenv(variable);
  if (name.absolutePath() || !searchPath) return name;

  ert_String relative = name;
  relative.useForwardSlashes();
  ert_String directories = searchPath;
  directories.useForwardSlashes();

  constexpr const char* kSeparators = " ;";
  const std::string& list = directories.str();
  for (size_t begin = list.find_first_not_of(kSeparators); begin != std::string::npos;) {
    const size_t end = std::min(list.find_first_of(kSeparators, begin), list.size());
    const ert_String candidate =
        list.substr(begin, end - begin) + (list[end - 1] == '/' ? "" : "/") + relative.str();
    if (esm_access(candidate.c_str(), mode)) {
      if (found) *found = true;
      return candidate;
    }
    begin = list.find_first_not_of(kSeparators, end);
  }
  return relative;
}

ert_String ebs_locateFile(const ert_String& name, const ert_String& directory) {
  if (!directory.empty() && ebs_explicitLocalPath(name)) return directory + "/" + name.subString(2);
  return ebs_resolvePath(name, ebs_kSearchPathVariable, R_OK);
}

const char* ebs_extensionClassName(const ert_String& extension) {
  constexpr const char* kColourImages[] = {
      "bmp", "dcx",  "dib", "eps", "gif", "ico", "iff", "jpeg", "jpg", "pbm", "pcx",
      "pct", "pict", "png", "pnm", "ppm", "tga", "tif", "tiff", "wmf", "xbm", "xpm"};
  const ert_String lowerCase = ("." + extension).lowerCaseExtension();
  if (lowerCase == "lst") return "ebs_ObjectFList";
  if (lowerCase == "pgm") return "eim_ByteImage";
  const bool isColourImage =
      std::count(std::begin(kColourImages), std::end(kColourImages), lowerCase);
  return isColourImage ? "eim_RGBByteImage" : "ebs_NoClass";
}

}  // namespace pictor
