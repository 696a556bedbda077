// Small copies of the editor's sample images, in each of the layouts that a PNG can have.
#include <png.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "samples/pictor/editor/editor_samples.h"

namespace {

struct Layout {
  const char* name;
  png_uint_32 format;
};

constexpr Layout kLayouts[] = {
    {"rgba", PNG_FORMAT_RGBA},
    {"rgb", PNG_FORMAT_RGB},
    {"grey", PNG_FORMAT_GRAY},
    {"grey_alpha", PNG_FORMAT_GA},
    {"rgba16", PNG_FORMAT_LINEAR_RGB_ALPHA},
    {"palette", PNG_FORMAT_RGBA | PNG_FORMAT_FLAG_COLORMAP},
};

// libpng's simplified API converts only while reading, so the RGBA image goes through memory once
// and is read back in the wanted layout.
bool WritePng(const std::filesystem::path& path, const samples::RgbaImage& image, Layout layout) {
  png_image rgba = {};
  rgba.version = PNG_IMAGE_VERSION;
  rgba.width = image.width;
  rgba.height = image.height;
  rgba.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  if (!png_image_write_get_memory_size(rgba, size, 0, image.pixels.data(), 0, nullptr)) {
    return false;
  }
  std::vector<uint8_t> bytes(size);
  if (!png_image_write_to_memory(&rgba, bytes.data(), &size, 0, image.pixels.data(), 0, nullptr)) {
    return false;
  }
  png_image converted = {};
  converted.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&converted, bytes.data(), size)) return false;
  converted.format = layout.format;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(converted));
  std::vector<uint8_t> colormap(PNG_IMAGE_COLORMAP_SIZE(converted));
  if (!png_image_finish_read(&converted, nullptr, pixels.data(), 0, colormap.data())) return false;
  return png_image_write_to_file(&converted, path.c_str(), 0, pixels.data(), 0, colormap.data());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path folder = argv[1];
  const samples::RgbaImage images[] = {samples::LandscapePhoto(48, 32), samples::LookTable(3),
                                       samples::EasterEggSprite()};
  bool written = true;
  for (size_t i = 0; i < std::size(images); ++i) {
    for (const Layout& layout : kLayouts) {
      const std::string name = std::to_string(i) + "_" + layout.name + ".png";
      written &= WritePng(folder / name, images[i], layout);
    }
  }
  return written ? 0 : 1;
}
