#include "tests/support/photos/real_photos.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace test_support {

std::string RealPhotoPath(const std::string& name) {
  return std::string(REAL_PHOTO_FOLDER) + "/" + name;
}

RgbaPicture RealPhoto(const std::string& name) {
  const std::string path = RealPhotoPath(name);
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  if (!file || bytes.str().empty()) {
    std::fprintf(stderr, "Cannot read %s: install the opencv-doc package (packages.txt).\n",
                 path.c_str());
    std::abort();
  }
  return DecodeJpeg(bytes.str()).picture;
}

}  // namespace test_support
