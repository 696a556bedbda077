// PNG assets, as the preview's asset loader decodes them.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "pictor/image/png_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  kelvra_editing_mobile::DecodePng(std::string_view(reinterpret_cast<const char*>(data), size),
                                   &width, &height, &rgba);
  return 0;
}
