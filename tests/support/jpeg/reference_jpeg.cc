#include "tests/support/jpeg/reference_jpeg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

// Needs <cstdio> first.
#include <jpeglib.h>

namespace test_support {

RgbaPicture PhotoLikePicture(int width, int height) {
  RgbaPicture picture{width, height};
  std::minstd_rand random;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const float ripple = 25 * std::sin(0.31f * x + 4 * std::sin(0.05f * y));
      const float tile = (x / 23 + y / 37) % 3 * 30;
      const float noise = random() % 9;
      for (const float colour :
           {40.0f + 90 * x / width, 30.0f + 100 * y / height, 150 - 2 * tile}) {
        picture.bytes.push_back(std::clamp(colour + ripple + tile + noise, 0.0f, 255.0f));
      }
      picture.bytes.push_back(255);
    }
  }
  return picture;
}

double Psnr(const RgbaPicture& a, const RgbaPicture& b) {
  double squared_error = 1;  // Keeps the figure of equal pictures finite.
  for (size_t i = 0; i < a.bytes.size(); ++i) {
    const int difference = i % 4 == 3 ? 0 : a.bytes[i] - b.bytes.at(i);
    squared_error += difference * difference;
  }
  return 10 * std::log10(255.0 * 255 * 3 * a.width * a.height / squared_error);
}

DecodedJpeg DecodeJpeg(const std::string& file) {
  jpeg_decompress_struct decoder;
  jpeg_error_mgr errors;
  decoder.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&decoder);
  jpeg_mem_src(&decoder, reinterpret_cast<const uint8_t*>(file.data()), file.size());
  jpeg_save_markers(&decoder, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&decoder, TRUE);

  DecodedJpeg result;
  result.luma_sampling = decoder.comp_info[0].h_samp_factor;
  result.dots_per_inch = decoder.density_unit == 1 ? decoder.X_density : 0;
  for (int i = 0; i < 2; ++i) {
    const JQUANT_TBL* table = decoder.quant_tbl_ptrs[i];
    if (table != nullptr) result.steps[i].assign(table->quantval, table->quantval + DCTSIZE2);
  }
  if (const auto* marker = decoder.marker_list) {
    result.app1.assign(marker->data, marker->data + marker->data_length);
  }

  decoder.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&decoder);
  RgbaPicture& picture = result.picture;
  picture.width = decoder.output_width;
  picture.height = decoder.output_height;
  picture.bytes.resize(4 * picture.width * picture.height);
  for (int y = 0; y < picture.height; ++y) {
    auto* row = const_cast<uint8_t*>(picture.at(0, y));
    jpeg_read_scanlines(&decoder, &row, 1);
  }
  jpeg_finish_decompress(&decoder);
  result.warnings = errors.num_warnings;
  jpeg_destroy_decompress(&decoder);
  return result;
}

std::string EncodeReferenceJpeg(const RgbaPicture& picture, int quality, bool subsample,
                                bool optimize) {
  jpeg_compress_struct encoder;
  jpeg_error_mgr errors;
  encoder.err = jpeg_std_error(&errors);
  jpeg_create_compress(&encoder);
  uint8_t* bytes = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&encoder, &bytes, &size);

  encoder.image_width = picture.width;
  encoder.image_height = picture.height;
  encoder.input_components = 4;
  encoder.in_color_space = JCS_EXT_RGBA;
  jpeg_set_defaults(&encoder);
  jpeg_set_quality(&encoder, quality, /*force_baseline=*/TRUE);
  encoder.optimize_coding = optimize;
  encoder.comp_info[0].h_samp_factor = encoder.comp_info[0].v_samp_factor = subsample ? 2 : 1;

  jpeg_start_compress(&encoder, TRUE);
  for (int y = 0; y < picture.height; ++y) {
    auto* row = const_cast<uint8_t*>(picture.at(0, y));
    jpeg_write_scanlines(&encoder, &row, 1);
  }
  jpeg_finish_compress(&encoder);
  jpeg_destroy_compress(&encoder);
  const std::string file(bytes, bytes + size);
  std::free(bytes);
  return file;
}

}  // namespace test_support
