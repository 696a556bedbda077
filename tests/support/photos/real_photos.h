// Real photographs for tests: JPEG files of a Debian package, decoded by the reference decoder.
#pragma once

#include <string>

#include "tests/support/jpeg/reference_jpeg.h"

namespace test_support {

// The photograph of that file name, as opaque RGBA (grey files become three equal channels). A
// missing or damaged file ends the process with a line that says which package to install.
RgbaPicture RealPhoto(const std::string& name);

// The path of that file name among the real photographs.
std::string RealPhotoPath(const std::string& name);

}  // namespace test_support
