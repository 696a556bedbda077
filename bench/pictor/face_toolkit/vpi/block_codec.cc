// Coding a 200 x 240 face (the pre-cue frame) and decoding it again, against a plain float 8 x 8
// cosine transform of the same blocks there and back: the codec adds quantisation, the block
// layout and a Huffman pass to a transform in 8-bit fixed point.
#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/support/ratio.h"
#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/vpi/block_codec.h"

namespace pictor {
namespace {

constexpr int32_t kWidth = 200;
constexpr int32_t kHeight = 240;
constexpr int32_t kRepeats = 50;

eim_ByteImage Face() {
  eim_ByteImage image(kWidth, kHeight);
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      image.at(x, y) = static_cast<uint8_t>((std::sin(x * y * 0.001) + 1) * 120 + (x * 7 + y) % 9);
    }
  }
  return image;
}

// The orthonormal 8-point cosine basis, row k holding frequency k.
std::vector<float> CosineBasis() {
  std::vector<float> basis(64);
  for (int32_t k = 0; k < 8; ++k) {
    for (int32_t n = 0; n < 8; ++n) {
      const double scale = k == 0 ? std::sqrt(0.125) : 0.5;
      basis[k * 8 + n] = static_cast<float>(scale * std::cos((2 * n + 1) * k * M_PI / 16));
    }
  }
  return basis;
}

// out = basis * in * basis^T, or its transpose for the inverse.
void Transform(const std::vector<float>& basis, const float* in, float* out, bool inverse) {
  float rows[64];
  for (int32_t r = 0; r < 8; ++r) {
    for (int32_t k = 0; k < 8; ++k) {
      float sum = 0;
      for (int32_t n = 0; n < 8; ++n) {
        sum += in[r * 8 + n] * (inverse ? basis[n * 8 + k] : basis[k * 8 + n]);
      }
      rows[r * 8 + k] = sum;
    }
  }
  for (int32_t c = 0; c < 8; ++c) {
    for (int32_t k = 0; k < 8; ++k) {
      float sum = 0;
      for (int32_t n = 0; n < 8; ++n) {
        sum += rows[n * 8 + c] * (inverse ? basis[n * 8 + k] : basis[k * 8 + n]);
      }
      out[k * 8 + c] = sum;
    }
  }
}

void FloatRoundTrip(const std::vector<float>& basis, const eim_ByteImage& image,
                    eim_ByteImage& out) {
  float block[64], coefficients[64], pixels[64];
  for (int32_t by = 0; by + 8 <= kHeight; by += 8) {
    for (int32_t bx = 0; bx + 8 <= kWidth; bx += 8) {
      for (int32_t i = 0; i < 64; ++i) block[i] = image.at(bx + i % 8, by + i / 8) - 128.0f;
      Transform(basis, block, coefficients, false);
      Transform(basis, coefficients, pixels, true);
      for (int32_t i = 0; i < 64; ++i) {
        out.at(bx + i % 8, by + i / 8) =
            static_cast<uint8_t>(std::fmin(std::fmax(pixels[i] + 128.5f, 0.0f), 255.0f));
      }
    }
  }
}

void Run() {
  const eim_ByteImage face = Face();
  const std::vector<float> basis = CosineBasis();
  eim_ByteImage restored(kWidth, kHeight);
  const double transform = bench::Seconds([&] {
    for (int32_t i = 0; i < kRepeats; ++i) {
      FloatRoundTrip(basis, face, restored);
      bench::KeepAlive(restored);
    }
  });
  const vpi_Jpv coder;
  ebs_ByteArr coded;
  const double codec = bench::Seconds([&] {
    for (int32_t i = 0; i < kRepeats; ++i) {
      coder.encode(face, coded);
      coder.decode(coded, restored);
      bench::KeepAlive(restored);
    }
  });
  std::printf("%d x %d face, %d bytes coded\n", kWidth, kHeight, coded.size());
  bench::PrintRatio("block codec there and back / float cosine transform", codec, transform,
                    "<= 1");
}

}  // namespace
}  // namespace pictor

int main() {
  pictor::ebs_initToolkit();
  pictor::Run();
}
