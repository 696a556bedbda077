// How the file name of a reference becomes a path, and what a file's extension says of its class.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ert/ert_string.h"

namespace pictor {

// The environment variable that lists the directories of object files.
inline constexpr const char* ebs_kSearchPathVariable = "QOR_PATH";

// Whether the path starts with "./" or ".\".
bool ebs_explicitLocalPath(const ert_String& path);

// Looks for a relative name in the directories that the variable lists, separated by blanks or
// semicolons, and returns the first candidate that allows the POSIX access `mode`; else the name.
ert_String ebs_resolvePath(const ert_String& name, const char* variable, int32_t mode,
                           bool* found = nullptr);

// The path of a referenced file: in the referring file's directory, if there is one and the name
// is explicitly local; otherwise along the search path.
ert_String ebs_locateFile(const ert_String& name, const ert_String& directory = {});

// The class that a file extension stands for; "ebs_NoClass" for a stream of objects.
const char* ebs_extensionClassName(const ert_String& extension);

}  // namespace pictor
