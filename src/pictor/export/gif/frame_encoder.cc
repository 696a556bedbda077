#include "pictor/export/gif/frame_encoder.h"

#include <gif_lib.h>

#include <memory>

#include "base/logging.h"
#include "pictor/export/gif/quantizer.h"
#include "pictor/image/buffer_util.h"
#include "pictor/image/pixel_bytes.h"

#undef LOG_SOURCE
#define LOG_SOURCE "editing/util/encoding/gif/encoder"

namespace kelvra_editing_util_encoding_gif {
namespace {

constexpr int kBitsPerIndex = 8;
constexpr int kMaxSide = 65535;
constexpr int kMaxDisposal = 7;

struct CloseGifFile {
  void operator()(GifFileType* file) const { EGifCloseFile(file, nullptr); }
};

// Called from C, through which no exception may pass.
int AppendToOutput(GifFileType* file, const GifByteType* bytes, int size) {
  try {
    static_cast<std::string*>(file->UserData)->append(reinterpret_cast<const char*>(bytes), size);
    return size;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

// An animation has its frames 0 to count - 1, each shown for a time that cannot be negative, and
// the field of its disposal method has three bits. Without a frame count (0 or less) there is one
// picture, frame 0, a whole file without timing. Logs what it refuses.
bool CheckFrameOptions(const FrameOptions& options) {
  // Without a count every frame keeps its trailer, and a reader stops at the first one: a frame
  // after frame 0 would be lost.
  if (options.frame_count < 1 && options.frame_index != 0) {
    LOG(ERROR) << "A GIF without a frame count is one picture and has no frame "
               << options.frame_index;
    return false;
  }
  // A frame past the last would keep its trailer too; one before the first would come without
  // the file header and screen descriptor, and what it starts would be no GIF.
  if (options.frame_count >= 1 &&
      (options.frame_index < 0 || options.frame_index >= options.frame_count)) {
    LOG(ERROR) << "An animation of " << options.frame_count
               << (options.frame_count == 1 ? " frame" : " frames") << " has no frame "
               << options.frame_index;
    return false;
  }
  // A time cannot be negative; in the 16 bits of the file it would read as about eleven minutes.
  if (options.delay_ms < 0) {
    LOG(ERROR) << "A GIF frame cannot be shown for " << options.delay_ms << " ms";
    return false;
  }
  // A larger method would spill into the reserved bits of the packed field.
  if (options.disposal < 0 || options.disposal > kMaxDisposal) {
    LOG(ERROR) << "A GIF frame's disposal method is 0 to 7, not " << options.disposal;
    return false;
  }
  return true;
}

bool Fail(const char* operation, int error_code) {
  LOG(ERROR) << operation << " failed: " << error_code;
  return false;
}

bool WriteImage(GifFileType* file, const Palette& palette, const buffer_t& indices) {
  GifColorType colors[kMaxColors] = {};
  for (size_t i = 0; i < palette.size() && i < kMaxColors; ++i) {
    colors[i] = {palette[i][kRed], palette[i][kGreen], palette[i][kBlue]};
  }
  const ColorMapObject color_map = {kMaxColors, kBitsPerIndex, /*SortFlag=*/false, colors};
  const int width = indices.extent[0];
  const int height = indices.extent[1];
  if (EGifPutImageDesc(file, 0, 0, width, height, /*GifInterlace=*/false, &color_map) != GIF_OK) {
    return Fail("EGifPutImageDesc", file->Error);
  }
  for (int y = 0; y < height; ++y) {
    if (EGifPutLine(file, pictor::ElementAt(indices, 0, y), width) != GIF_OK) {
      return Fail("EGifPutLine", file->Error);
    }
  }
  return true;
}

}  // namespace

// Encoding a bitmap is the application's door into the encoder, and its lines say so.
#undef LOG_SOURCE
#define LOG_SOURCE "curation/android/common/animation/jni/gif_jni"

std::string EncodeImage(const buffer_t& image, const FrameOptions& options, bool transparent) {
  // A view that holds no pixels fails here, as an empty one does in InitFromDimensions: the
  // quantiser must not read through its null pointer.
  if (image.host == nullptr) {
    LOG(ERROR) << "InitFromDimensions failed";
    return {};
  }
  // Before the pixels are quantised for nothing.
  if (!CheckFrameOptions(options)) return {};
  pictor::PixelBytes indices;
  if (!indices.InitFromDimensions(image.extent[0], image.extent[1], 1)) {
    LOG(ERROR) << "InitFromDimensions failed";
    return {};
  }
  Palette palette;
  if (!QuantizeImage(image, kMaxColors, /*dither=*/true, transparent, &palette,
                     indices.mutable_buffer())) {
    LOG(ERROR) << "Quantization failed";
    return {};
  }
  const int transparent_index = transparent ? static_cast<int>(palette.size()) - 1 : -1;

  const XMPExtensionVashKelvraAnimation metadata;
  Extensions extensions;
  if (options.frame_index == 0) extensions.push_back(&metadata);
  std::string output;
  if (!EncodeAnimatedFrame(palette, indices.buffer(), extensions, options, transparent_index,
                           &output)) {
    LOG(ERROR) << "EncodeAnimatedFrame failed";
    return {};
  }
  return output;
}

#undef LOG_SOURCE
#define LOG_SOURCE "editing/util/encoding/gif/encoder"

bool EncodeAnimatedFrame(const Palette& palette, const buffer_t& indices, Extensions extensions,
                         const FrameOptions& options, int transparent_index, std::string* output) {
  if (!CheckFrameOptions(options)) return false;
  const NetscapeExtension looping(options.loop_count);
  const GraphicsControlExtension timing(options.disposal, options.user_input, transparent_index,
                                        options.delay_ms);
  if (options.frame_index == 0) extensions.push_back(&looping);
  if (options.frame_count > 0) extensions.push_back(&timing);
  return WriteGifFrame(palette, indices, extensions, options.frame_index, options.frame_count,
                       output);
}

bool WriteGifFrame(const Palette& palette, const buffer_t& indices, const Extensions& extensions,
                   int frame_index, int frame_count, std::string* output) {
  CHECK(1 == indices.elem_size);
  CHECK(indices.extent[2] == 0 || indices.extent[2] == 1);
  CHECK(1 == indices.stride[0]);
  const int width = indices.extent[0];
  const int height = indices.extent[1];
  // The file stores each side in 16 bits: a larger one would be cut and the pixels misread.
  if (width > kMaxSide || height > kMaxSide) {
    LOG(ERROR) << "A GIF cannot hold " << width << " x " << height << " pixels";
    return false;
  }

  int error_code = 0;
  std::unique_ptr<GifFileType, CloseGifFile> file(EGifOpen(output, AppendToOutput, &error_code));
  if (file == nullptr) return Fail("EGifOpen", error_code);
  EGifSetGifVersion(file.get(), /*gif89=*/true);

  if (frame_index == 0 && EGifPutScreenDesc(file.get(), width, height, kBitsPerIndex,
                                            /*GifBackGround=*/0, nullptr) != GIF_OK) {
    return Fail("EGifPutScreenDesc", file->Error);
  }
  for (const Extension* extension : extensions) {
    if (!extension->Write(file.get())) {
      LOG(ERROR) << "Writing GIF header failed";
      return false;
    }
  }
  if (!WriteImage(file.get(), palette, indices)) return false;
  if (EGifCloseFile(file.release(), &error_code) != GIF_OK) return Fail("GIF encoding", error_code);

  // Closing has written the trailer.
  if (frame_index + int64_t{1} < frame_count) output->pop_back();
  return true;
}

}  // namespace kelvra_editing_util_encoding_gif
