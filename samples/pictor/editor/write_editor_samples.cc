// Writes the editor's assets to <folder>/assets, and the sample photo to <folder>/landscape.png.
#include <png.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "samples/pictor/editor/editor_samples.h"

namespace {

bool WritePng(const std::filesystem::path& path, const samples::RgbaImage& image) {
  png_image header = {};
  header.version = PNG_IMAGE_VERSION;
  header.width = image.width;
  header.height = image.height;
  header.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&header, path.c_str(), 0, image.pixels.data(), 0, nullptr);
}

bool WriteFloats(const std::filesystem::path& path, const std::vector<float>& values) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(float));
  return file.flush().good();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path folder = argv[1];
  const std::filesystem::path assets = folder / "assets";
  std::filesystem::create_directories(assets / "luts");

  bool written = WritePng(folder / "landscape.png", samples::LandscapePhoto(960, 640)) &&
                 WritePng(assets / "easter_egg.png", samples::EasterEggSprite()) &&
                 WriteFloats(assets / "colorchecker_model.dat", samples::ImpulseAwbModel());
  for (int look = 0; look < samples::kLookCount; ++look) {
    written &=
        WritePng(assets / "luts" / (std::to_string(look) + ".png"), samples::LookTable(look));
  }
  return written ? 0 : 1;
}
