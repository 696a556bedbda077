// The JPEG encoder against libjpeg-turbo with optimised tables, on 12 megapixels.

#include "bench/support/ratio.h"
#include "pictor/export/jpeg/simple_encoder.h"
#include "tests/support/jpeg/reference_jpeg.h"

namespace {

using namespace test_support;

constexpr int kQuality = 90;

double PsnrOf(const std::string& file, const RgbaPicture& picture) {
  return Psnr(picture, DecodeJpeg(file).picture);
}

// The size of the reference's file at that PSNR, interpolated between two qualities.
double ReferenceSizeAt(double psnr, const RgbaPicture& picture) {
  double better_psnr = 0;
  double better_size = 0;
  for (int quality = kQuality + 4; quality > 0; quality -= 2) {
    const std::string file = EncodeReferenceJpeg(picture, quality, true, true);
    const double file_psnr = PsnrOf(file, picture);
    if (file_psnr <= psnr && better_size > 0) {
      const double fraction = (psnr - file_psnr) / (better_psnr - file_psnr);
      return file.size() + fraction * (better_size - file.size());
    }
    better_psnr = file_psnr;
    better_size = file.size();
  }
  return better_size;
}

}  // namespace

int main() {
  namespace jpeg = pictor::jpeg;
  const RgbaPicture picture = PhotoLikePicture(4000, 3000);
  const jpeg::RgbaImage image = {picture.bytes.data(), 4000, 3000, 4 * 4000};
  std::string file;
  const double ours = bench::Seconds([&] {
    file =
        EncodeSimpleJPEG(image, kQuality, jpeg::kSmallestAndFastestMethod, jpeg::Subsampling::k420);
  });
  const double theirs = bench::Seconds([&] { EncodeReferenceJpeg(picture, kQuality, true, true); });
  bench::PrintRatio("JPEG time / libjpeg-turbo's", ours, theirs, "<= 3");
  bench::PrintRatio("JPEG size / libjpeg-turbo's at equal PSNR", file.size(),
                    ReferenceSizeAt(PsnrOf(file, picture), picture));
}
