#include "pictor/export/jpeg/simple_encoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "pictor/export/jpeg/huffman.h"
#include "tests/support/jpeg/reference_jpeg.h"

namespace pictor::jpeg {
namespace {

using namespace test_support;

std::string Encode(const RgbaPicture& picture, int quality, int method,
                   Subsampling subsampling = Subsampling::k420) {
  return EncodeSimpleJPEG({picture.bytes.data(), picture.width, picture.height, 4 * picture.width},
                          quality, method, subsampling);
}

std::string HuffmanSegments(const std::string& file) {
  const size_t start = file.find("\xFF\xC4");
  return file.substr(start, file.find("\xFF\xDA") - start);
}

TEST(ForwardDct, IsSixteenTimesTheCosineTransform) {
  std::minstd_rand random;
  Block samples;
  for (int16_t& sample : samples) sample = static_cast<int>(random() % 256) - 128;
  Block coefficients = samples;
  ForwardDct(&coefficients);
  const auto basis = [](int frequency, int x) {
    return std::cos((2 * x + 1) * frequency * M_PI / 16) * (frequency == 0 ? M_SQRT1_2 : 1) / 2;
  };
  for (int k = 0; k < kBlockSize; ++k) {
    double sum = 0;
    for (int i = 0; i < kBlockSize; ++i) {
      sum += samples[i] * basis(k / 8, i / 8) * basis(k % 8, i % 8);
    }
    EXPECT_NEAR(coefficients[k], 16 * sum, 4) << k;
  }
}

TEST(SimpleEncoder, EveryMethodDecodesAboutAsWellAsTheReference) {
  for (auto [width, height] : {std::pair{1, 1}, {17, 7}, {7, 25}, {41, 19}, {131, 90}}) {
    const RgbaPicture picture = PhotoLikePicture(width, height);
    for (const Subsampling subsampling : {Subsampling::k420, Subsampling::k444}) {
      const std::string reference =
          EncodeReferenceJpeg(picture, 85, subsampling == Subsampling::k420, true);
      const double reference_psnr = Psnr(picture, DecodeJpeg(reference).picture);
      std::vector<std::vector<uint8_t>> pixels;
      for (int method = 0; method < kMethodCount; ++method) {
        SCOPED_TRACE(testing::Message() << width << " x " << height << ", method " << method);
        const DecodedJpeg decoded = DecodeJpeg(Encode(picture, 85, method, subsampling));
        EXPECT_EQ(decoded.warnings, 0);
        EXPECT_GT(Psnr(picture, decoded.picture), std::min(reference_psnr, 45.0) - 1.5);
        pixels.push_back(decoded.picture.bytes);
        // The first three methods differ only in entropy coding, and so do the last three.
        EXPECT_EQ(pixels[method], pixels[method / 3 * 3]);
      }
    }
  }
}

TEST(SimpleEncoder, UsesTheStandardTablesUnlessItFitsThem) {
  const RgbaPicture picture = PhotoLikePicture(16, 16);
  for (const int quality : {-5, 1, 30, 75, 100, 200}) {
    const std::string ours = Encode(picture, quality, 0);
    const std::string reference = EncodeReferenceJpeg(picture, quality, true, false);
    EXPECT_EQ(DecodeJpeg(ours).steps[0], DecodeJpeg(reference).steps[0]);
    EXPECT_EQ(DecodeJpeg(ours).steps[1], DecodeJpeg(reference).steps[1]);
    EXPECT_EQ(HuffmanSegments(ours), HuffmanSegments(reference));
  }
}

TEST(SimpleEncoder, FittingShrinksTheFileAndMovesStepsWithinTheirLimits) {
  const RgbaPicture picture = PhotoLikePicture(320, 240);
  EXPECT_LT(Encode(picture, 75, 1).size(), Encode(picture, 75, 0).size());
  EXPECT_LT(Encode(picture, 75, 4).size(), Encode(picture, 75, 1).size());
  const DecodedJpeg plain = DecodeJpeg(Encode(picture, 75, 0));
  const DecodedJpeg fitted = DecodeJpeg(Encode(picture, 75, 4));
  for (int table = 0; table < kTableCount; ++table) {
    for (int i = 0; i < kBlockSize; ++i) {
      const int change = fitted.steps[table][i] - plain.steps[table][i];
      EXPECT_TRUE(change >= -12 && change <= (table == 0 ? 12 : 1)) << i;
      EXPECT_TRUE(change == 0 || (i > 1 && i != 8)) << i;
    }
  }
}

TEST(SimpleEncoder, SurvivesTheLargestCoefficients) {
  RgbaPicture picture{64, 64, std::vector<uint8_t>(64 * 64 * 4)};
  std::minstd_rand random;
  for (uint8_t& byte : picture.bytes) byte = random() % 2 * 255;
  for (const int method : {0, 4}) {
    const DecodedJpeg decoded = DecodeJpeg(Encode(picture, 100, method, Subsampling::k444));
    EXPECT_EQ(decoded.warnings, 0);
    EXPECT_GT(Psnr(picture, decoded.picture), 45);
  }
}

TEST(SimpleEncoder, RefusesWhatAHeaderCannotDescribe) {
  const std::vector<uint8_t> pixels(4 * 65536);
  for (const RgbaImage& image : {RgbaImage{pixels.data(), 65536, 1, 4 * 65536},
                                 {pixels.data(), 1, 65536, 4},
                                 {pixels.data(), 2, 2, 7},
                                 {pixels.data(), 0, 2, 8},
                                 {nullptr, 2, 2, 8}}) {
    EXPECT_EQ(EncodeSimpleJPEG(image, 90, 4, Subsampling::k420), "");
  }
}

TEST(Huffman, LimitsSkewedCodesToSixteenBitsAndLeavesTheCodeOfAllOnesFree) {
  SymbolCounts counts{1, 2};
  for (int i = 2; i < 40; ++i) counts[i] = counts[i - 1] + counts[i - 2];
  const HuffmanCodes codes = AssignCodes(OptimalHuffmanSpec(counts));
  int code_space = 0;
  for (int i = 0; i < 40; ++i) code_space += 1 << (kMaxCodeLength - codes[i].length);
  EXPECT_EQ(code_space, (1 << kMaxCodeLength) - 1);
}

}  // namespace
}  // namespace pictor::jpeg
