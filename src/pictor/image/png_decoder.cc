#include "pictor/image/png_decoder.h"

#include <png.h>

#include <csetjmp>

#include "base/logging.h"

namespace kelvra_editing_mobile {
namespace {

constexpr uint64_t kMaxDeflateRatio = 1032;
// Metadata that the decoder has no use for, whose chunks libpng would allocate at the length they
// claim before reading them: skipped, they are read past, which fails at the end of the data.
constexpr png_byte kSkippedChunks[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf\0pCAL\0sCAL\0";

// A read past the end is an error at once: a chunk's stored length can reach a gigabyte, which
// libpng would otherwise skip a few bytes at a time before its checksum failed.
void ReadFromMemory(png_structp png, png_bytep destination, size_t count) {
  auto& rest = *static_cast<std::string_view*>(png_get_io_ptr(png));
  if (count > rest.size()) png_error(png, "PNG data ends early");
  rest.remove_prefix(rest.copy(reinterpret_cast<char*>(destination), count));
}

// The value times alpha / 255, rounded to nearest.
uint32_t Premultiplied(uint32_t value, uint32_t alpha) {
  const uint32_t product = alpha * value + 128;
  return (product + (product >> 8)) >> 8;
}

// libpng has expanded palettes and transparent colours, so a pixel is grey or RGB, then alpha if
// the channel count is even.
uint32_t ArgbOf(const uint8_t* samples, int channels, bool premultiply) {
  const uint32_t alpha = channels % 2 == 0 ? samples[channels - 1] : 255;
  uint32_t argb = alpha;
  for (int c = 0; c < 3; ++c) {
    const uint32_t value = samples[channels < 3 ? 0 : c];
    argb = argb << 8 | (premultiply ? Premultiplied(value, alpha) : value);
  }
  return argb;
}

}  // namespace

struct PngDecoder::Impl {
  ~Impl() { png_destroy_read_struct(&png_ptr, &info_ptr, &end_info_ptr); }

  bool TooLarge() const {
    return png_get_image_width(png_ptr, info_ptr) > kMaxDimension ||
           png_get_image_height(png_ptr, info_ptr) > kMaxDimension;
  }

  // libpng leaves by longjmp on an error, so no local here may have a destructor.
  bool ReadRows() {
    if (setjmp(png_jmpbuf(png_ptr))) return false;
    png_set_read_fn(png_ptr, &unread, ReadFromMemory);
    png_set_user_limits(png_ptr, PNG_UINT_31_MAX, PNG_UINT_31_MAX);  // Ours is tested below.
    png_set_keep_unknown_chunks(png_ptr, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks,
                                (sizeof kSkippedChunks - 1) / 5);
    png_read_info(png_ptr, info_ptr);
    // Refused before its rows are allocated, which could take gigabytes: DecodePng would throw
    // such an image away after decoding it.
    if (TooLarge()) return false;
    // Deflate packs at most 1032 bytes into one, so a header that claims more pixels than the
    // file could hold is refused before its rows are allocated.
    const uint64_t stored_bytes =
        uint64_t{png_get_rowbytes(png_ptr, info_ptr)} * png_get_image_height(png_ptr, info_ptr);
    if (stored_bytes > kMaxDeflateRatio * source_size) return false;

    png_set_strip_16(png_ptr);
    png_set_packing(png_ptr);
    png_set_expand(png_ptr);
    png_set_interlace_handling(png_ptr);
    png_read_update_info(png_ptr, info_ptr);
    const size_t row_bytes = png_get_rowbytes(png_ptr, info_ptr);
    rows.resize(png_get_image_height(png_ptr, info_ptr));
    samples.resize(rows.size() * row_bytes);
    for (size_t y = 0; y < rows.size(); ++y) rows[y] = &samples[y * row_bytes];
    png_read_image(png_ptr, rows.data());
    png_read_end(png_ptr, end_info_ptr);
    return true;
  }

  png_structp png_ptr = nullptr;
  png_infop info_ptr = nullptr;
  png_infop end_info_ptr = nullptr;
  std::string_view unread;
  uint64_t source_size = 0;
  std::vector<uint8_t> samples;
  std::vector<png_bytep> rows;  // Into `samples`.
  std::vector<uint32_t> pixels;
};

PngDecoder::PngDecoder(std::string_view source, bool premultiply)
    : pimpl_(std::make_unique<Impl>()) {
  // Asked for the version that the decoder was built against: libpng hands out no read structure
  // to a caller that names another major and minor version, so a fixed older text would make the
  // check below fail on every asset.
  pimpl_->png_ptr = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  CHECK(pimpl_->png_ptr != NULL);
  pimpl_->info_ptr = png_create_info_struct(pimpl_->png_ptr);
  pimpl_->end_info_ptr = png_create_info_struct(pimpl_->png_ptr);
  CHECK(pimpl_->info_ptr != NULL);

  pimpl_->unread = source;
  pimpl_->source_size = source.size();
  if (!pimpl_->ReadRows()) {
    if (!too_large()) LOG(INFO) << "png error";
    error_ = true;
    return;
  }

  const int columns = width();
  const int step = channels();
  pimpl_->pixels.reserve(pimpl_->rows.size() * columns);
  for (const uint8_t* row : pimpl_->rows) {
    for (int x = 0; x < columns; ++x) {
      pimpl_->pixels.push_back(ArgbOf(row + x * step, step, premultiply));
    }
  }
}

PngDecoder::~PngDecoder() = default;

bool PngDecoder::too_large() const { return pimpl_->TooLarge(); }

int PngDecoder::width() const { return png_get_image_width(pimpl_->png_ptr, pimpl_->info_ptr); }

int PngDecoder::height() const { return png_get_image_height(pimpl_->png_ptr, pimpl_->info_ptr); }

int PngDecoder::channels() const { return png_get_channels(pimpl_->png_ptr, pimpl_->info_ptr); }

uint32_t PngDecoder::pixel(int x, int y) const { return pimpl_->pixels[x + y * width()]; }

uint8_t PngDecoder::sample(int x, int y, int channel) const {
  return pimpl_->rows[y][x * channels() + channel];
}

void DecodePng(std::string_view source, int* width, int* height, std::vector<uint8_t>* rgba) {
  *width = 0;
  *height = 0;
  rgba->clear();
  const PngDecoder decoder(source, /*premultiply=*/false);
  if (decoder.too_large()) LOG(ERROR) << "DecodePng: PNG dimension larger than 8129.";
  if (decoder.error()) return;

  *width = decoder.width();
  *height = decoder.height();
  rgba->reserve(size_t{4} * *width * *height);
  for (int y = 0; y < *height; ++y) {
    for (int x = 0; x < *width; ++x) {
      const uint32_t argb = decoder.pixel(x, y);
      for (const int shift : {16, 8, 0, 24}) rgba->push_back(static_cast<uint8_t>(argb >> shift));
    }
  }
}

}  // namespace kelvra_editing_mobile
