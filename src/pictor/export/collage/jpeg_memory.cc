#include "pictor/export/collage/jpeg_memory.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include "base/logging.h"

// These need <cstdio> first.
#include <jerror.h>
#include <jpeglib.h>

#undef LOG_SOURCE
#define LOG_SOURCE "util/jpeg/jpeg_mem"

namespace kelvra_editing_collage {

static_assert(kMaxJpegSide == JPEG_MAX_DIMENSION);

namespace {

using Params = JpegCompressParams;

constexpr int64_t kMaxChunkBytes = 1 << 20;

// Begins the marker that holds XMP, its zero byte included.
constexpr char kXmpSignature[] = "http://ns.adobe.com/xap/1.0/";

int BytesPerPixel(const Params& params) { return params.format & 0xFF; }

// Four-byte pixels go to the library as RGBX or XBGR rows, which it reads as the red, green and
// blue bytes that a copy of each row into a three-byte row would hold; so no such copy is made.
J_COLOR_SPACE InputColorSpace(const Params& params) {
  if (params.format == Params::kAbgr) return JCS_EXT_XBGR;
  switch (BytesPerPixel(params)) {
    case Params::kGrey:
      return JCS_GRAYSCALE;
    case Params::kRgb:
      return JCS_RGB;
    case Params::kRgba:
      return JCS_EXT_RGBX;
  }
  LOG(FATAL) << " Invalid components value " << BytesPerPixel(params);
}

// The library reports an error by a long jump, which runs no destructors. So all that needs one is
// a member here, and the functions that the jump crosses hold plain values only.
class Compression {
 public:
  Compression(const Params& params, std::string* output)
      : params_(params),
        output_(output),
        // At least one byte: a buffer of none, for an image of no pixels, could never be written.
        chunk_(std::clamp(int64_t{params.width} * BytesPerPixel(params) * params.height, int64_t{1},
                          kMaxChunkBytes)) {
    if (!params.xmp_data.empty()) {
      xmp_marker_.assign(kXmpSignature, sizeof kXmpSignature).append(params.xmp_data);
    }
    cinfo_.client_data = this;
    // The library's message is always printed: the switch that could silence it is on and nothing
    // turns it off, so there is none. Likewise optimised Huffman coding is a parameter, off.
    cinfo_.err = jpeg_std_error(&errors_);
    errors_.error_exit = [](j_common_ptr common) {
      common->err->output_message(common);
      std::longjmp(Of(common).failure_, 1);
    };
    destination_.init_destination = [](j_compress_ptr info) { Of(info).Flush(0); };
    destination_.empty_output_buffer = [](j_compress_ptr info) -> boolean {
      Of(info).Flush(Of(info).chunk_.size());
      return TRUE;
    };
    destination_.term_destination = [](j_compress_ptr info) {
      Of(info).Flush(Of(info).chunk_.size() - info->dest->free_in_buffer);
    };
  }

  ~Compression() { jpeg_destroy_compress(&cinfo_); }

  bool Run() {
    if (setjmp(failure_) != 0) return false;
    jpeg_create_compress(&cinfo_);
    Configure();
    jpeg_start_compress(&cinfo_, /*write_all_tables=*/TRUE);
    if (!xmp_marker_.empty()) {
      jpeg_write_marker(&cinfo_, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(xmp_marker_.data()),
                        xmp_marker_.size());
    }
    WriteRows();
    jpeg_finish_compress(&cinfo_);
    return true;
  }

 private:
  template <typename Info>
  static Compression& Of(Info* info) {
    return *static_cast<Compression*>(info->client_data);
  }

  void Configure() {
    cinfo_.dest = &destination_;
    cinfo_.image_width = params_.width;
    cinfo_.image_height = params_.height;
    cinfo_.input_components = BytesPerPixel(params_);
    cinfo_.in_color_space = InputColorSpace(params_);
    jpeg_set_defaults(&cinfo_);
    cinfo_.optimize_coding = params_.optimize_huffman;
    cinfo_.density_unit = params_.density_unit;
    cinfo_.X_density = params_.x_density;
    cinfo_.Y_density = params_.y_density;
    jpeg_set_quality(&cinfo_, params_.quality, /*force_baseline=*/TRUE);
    if (params_.progressive) jpeg_simple_progression(&cinfo_);
    // The defaults sample only the luminance at 2 x 2 and the chroma at 1 x 1, so this makes every
    // component 1 x 1.
    if (!params_.chroma_downsampling) {
      cinfo_.comp_info[0].h_samp_factor = cinfo_.comp_info[0].v_samp_factor = 1;
    }
  }

  void WriteRows() {
    for (ptrdiff_t y = 0; y < params_.height; ++y) {
      JSAMPROW row_pointer[] = {const_cast<uint8_t*>(params_.srcdata) + y * params_.stride};
      CHECK_WITH_TEXT(jpeg_write_scanlines(&cinfo_, row_pointer, 1) == 1,
                      "jpeg_write_scanlines(&cinfo, row_pointer, 1) == 1");
    }
  }

  // Moves the first bytes of the chunk to the output, and offers all of it to the library again.
  // An output that cannot grow fails the compression through the library's own error exit: an
  // exception must not pass through its C frames.
  void Flush(size_t size) {
    if (!TryAppend(size)) ERREXIT1(&cinfo_, JERR_OUT_OF_MEMORY, 0);
    destination_.next_output_byte = chunk_.data();
    destination_.free_in_buffer = chunk_.size();
  }

  bool TryAppend(size_t size) {
    try {
      output_->append(reinterpret_cast<const char*>(chunk_.data()), size);
      return true;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

  const Params& params_;
  std::string* const output_;
  std::vector<uint8_t> chunk_;
  std::string xmp_marker_;
  jpeg_compress_struct cinfo_ = {};
  jpeg_error_mgr errors_;
  jpeg_destination_mgr destination_;
  std::jmp_buf failure_;
};

}  // namespace

bool CompressJpegToMemory(const JpegCompressParams& params, std::string* output) {
  const int64_t row_bytes = int64_t{params.width} * BytesPerPixel(params);
  LOG_IF(FATAL, params.stride < row_bytes)
      << "Incompatible input stride " << params.stride << " vs " << row_bytes;
  CHECK_WITH_TEXT(params.srcdata != nullptr, "params->srcdata != nullptr");
  CHECK(output != nullptr);

  output->clear();
  const bool compressed = Compression(params, output).Run();
  if (!compressed) output->clear();
  return compressed;
}

}  // namespace kelvra_editing_collage
