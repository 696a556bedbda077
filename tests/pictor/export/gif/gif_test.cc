#include <exempi/xmp.h>
#include <gif_lib.h>
#include <gmock/gmock.h>

#include <limits>
#include <random>
#include <thread>

#include "pictor/export/gif/frame_encoder.h"
#include "pictor/export/gif/inverse_color_map.h"
#include "pictor/export/gif/quantizer.h"
#include "pictor/image/buffer_util.h"
#include "platform/android/host_log.h"

namespace kelvra_editing_util_encoding_gif {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

buffer_t Interleaved(const std::vector<uint8_t>& bytes, int width, int channels) {
  const int height = bytes.size() / channels / width;
  return pictor::MakeBufferT(bytes.data(), {width, height, channels}, {2, 0, 1});
}

struct Quantized {
  Quantized(const buffer_t& image, int max_colors, bool dither, bool transparent)
      : indices(image.extent[0] * image.extent[1]) {
    buffer_t plane = Interleaved(indices, image.extent[0], 1);
    ok = QuantizeImage(image, max_colors, dither, transparent, &palette, &plane);
  }

  Color at(int pixel) const { return palette.at(indices[pixel]); }

  bool ok;
  Palette palette;
  std::vector<uint8_t> indices;
};

TEST(Quantizer, FewColoursKeepTheirCellsAndFaintPixelsBecomeTransparent) {
  const std::vector<uint8_t> pixels = {255, 0, 0, 255, 16, 130, 250, 128,
                                       250, 0, 0, 127, 9,  9,   9,   0};
  const Quantized transparent(Interleaved(pixels, 4, 4), 256, true, true);
  EXPECT_THAT(transparent.palette, ElementsAre(Color{16, 130, 255}, Color{255, 0, 0}, Color{}));
  EXPECT_THAT(transparent.indices, ElementsAre(1, 0, 2, 2));

  // Without transparency, the invisible pixel takes the nearest of the others' colours.
  const Quantized opaque(Interleaved(pixels, 4, 4), 256, true, false);
  EXPECT_EQ(opaque.palette.size(), 2);
  EXPECT_THAT(opaque.indices, ElementsAre(1, 0, 1, 0));
}

TEST(Quantizer, DitheringKeepsTheMeanOfEachPartOfARamp) {
  constexpr int kWidth = 256, kHeight = 64;
  std::vector<uint8_t> grey(kWidth * kHeight);
  for (size_t i = 0; i < grey.size(); ++i) grey[i] = i % kWidth;
  const auto worst_column_error = [&](bool dither) {
    const Quantized result(Interleaved(grey, kWidth, 1), 8, dither, false);
    double worst = 0;
    for (int x = 32; x < kWidth - 32; ++x) {
      double mean = 0;
      for (int y = 0; y < kHeight; ++y) mean += result.at(y * kWidth + x)[kGreen] / double{kHeight};
      worst = std::max(worst, std::abs(mean - x));
    }
    return worst;
  };
  EXPECT_LT(worst_column_error(true), worst_column_error(false) / 2);
}

TEST(Quantizer, RefusesWhatItCannotReduce) {
  const std::vector<uint8_t> bytes(12);
  buffer_t wide = Interleaved(bytes, 2, 3);
  wide.elem_size = 2;
  host::LogCapture log;
  EXPECT_FALSE(Quantized(wide, 256, true, false).ok);
  EXPECT_FALSE(Quantized(Interleaved(bytes, 2, 2), 256, true, false).ok);
  EXPECT_FALSE(Quantized(Interleaved(bytes, 2, 3), 2, true, true).ok);
  for (const char* text : {"uint8_t images.", "1, 3, or 4 channel images.", "Quantize failure"}) {
    EXPECT_TRUE(log.Contains(text)) << text;
  }
}

TEST(InverseColorMap, AgreesWithASearchOfTheWholePalette) {
  std::minstd_rand random;
  Palette palette(40);
  for (Color& color : palette) std::generate(color.begin(), color.end(), std::ref(random));
  InverseColorMap map(palette);
  ForEachCell({0, 0, 0}, {31, 63, 31}, [&](const Cell& cell) {
    const auto distance = [&](const Color& color) {
      const int red = 2 * (color[0] - 8 * cell[0] - 4);
      const int green = 3 * (color[1] - 4 * cell[1] - 2);
      const int blue = color[2] - 8 * cell[2] - 4;
      return red * red + green * green + blue * blue;
    };
    const auto nearest = std::min_element(palette.begin(), palette.end(), [&](auto& a, auto& b) {
      return distance(a) < distance(b);
    });
    ASSERT_EQ(map.NearestIndex(cell), nearest - palette.begin());
  });
}

std::string Animation(int loop_count) {
  std::string file;
  for (int i = 0; i < 3; ++i) {
    const std::vector<uint8_t> pixels = {0, 0, static_cast<uint8_t>(66 * i), 255, 0, 0, 0, 0};
    const FrameOptions options = {i, 3, 15 + 100 * i, DISPOSE_BACKGROUND, i == 1, loop_count};
    file += EncodeImage(Interleaved(pixels, 2, 4), options, /*transparent=*/true);
  }
  return file;
}

TEST(FrameEncoder, JoinedFramesDecodeWithTheirTimingAndTransparency) {
  const std::string file = Animation(0);
  std::string_view rest = file;
  const auto read = [](GifFileType* gif, GifByteType* bytes, int size) -> int {
    auto* input = static_cast<std::string_view*>(gif->UserData);
    const size_t count = input->copy(reinterpret_cast<char*>(bytes), size);
    input->remove_prefix(count);
    return count;
  };
  GifFileType* gif = DGifOpen(&rest, read, nullptr);
  ASSERT_EQ(DGifSlurp(gif), GIF_OK);
  EXPECT_TRUE(rest.empty());
  ASSERT_EQ(gif->ImageCount, 3);
  for (int i = 0; i < 3; ++i) {
    const SavedImage& frame = gif->SavedImages[i];
    GraphicsControlBlock control;
    ASSERT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
    EXPECT_EQ(control.DelayTime, 1 + 10 * i);
    EXPECT_EQ(control.DisposalMode, DISPOSE_BACKGROUND);
    EXPECT_EQ(control.UserInputFlag, i == 1);
    EXPECT_EQ(frame.ImageDesc.ColorMap->Colors[frame.RasterBits[0]].Blue, 66 * i);
    EXPECT_EQ(frame.RasterBits[1], control.TransparentColor);
  }
  DGifCloseFile(gif, nullptr);
}

TEST(FrameEncoder, TheFileCountsRepetitionsRatherThanPlays) {
  using namespace std::string_literals;
  EXPECT_THAT(Animation(0), HasSubstr("\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"s));
  EXPECT_THAT(Animation(259), HasSubstr("\x0BNETSCAPE2.0\x03\x01\x02\x01\x00"s));
  EXPECT_THAT(Animation(1), Not(HasSubstr("NETSCAPE")));
}

// A frame of 2 x 1 pixels, not transparent.
std::string Frame(const FrameOptions& options) {
  const std::vector<uint8_t> pixels = {0, 0, 255, 255, 0, 0, 0, 255};
  return EncodeImage(Interleaved(pixels, 2, 4), options, /*transparent=*/false);
}

// The first frame of two.
std::string FirstFrame(int delay_ms, int disposal, int loop_count) {
  return Frame({0, 2, delay_ms, disposal, false, loop_count});
}

TEST(FrameEncoder, DelaysAreStoredInWholeHundredthsRoundedDown) {
  using namespace std::string_literals;
  // The graphics control block: flags (disposal << 2), delay in hundredths, transparent index.
  const struct {
    int delay_ms;
    std::string hundredths;
  } cases[] = {
      {0, "\x00\x00"s},    {8, "\x00\x00"s},      {9, "\x00\x00"s},
      {10, "\x01\x00"s},   {15, "\x01\x00"s},     {19, "\x01\x00"s},
      {2569, "\x00\x01"s}, {655359, "\xFF\xFF"s}, {655360, "\xFF\xFF"s},
  };
  for (const auto& c : cases) {
    EXPECT_THAT(FirstFrame(c.delay_ms, 2, 0),
                HasSubstr("\x21\xF9\x04\x08"s + c.hundredths + "\x00"s))
        << c.delay_ms << " ms";
  }
}

TEST(FrameEncoder, LoopingBeyondItsFieldIsClamped) {
  using namespace std::string_literals;
  EXPECT_THAT(FirstFrame(0, 0, 65536), HasSubstr("NETSCAPE2.0\x03\x01\xFF\xFF\x00"s));
  EXPECT_THAT(FirstFrame(0, 0, 65537), HasSubstr("NETSCAPE2.0\x03\x01\xFF\xFF\x00"s));
  EXPECT_THAT(FirstFrame(0, 0, std::numeric_limits<int>::min()),
              HasSubstr("NETSCAPE2.0\x03\x01\x00\x00\x00"s));
}

TEST(FrameEncoder, FramesThatNoAnimationHasAreRefusedWithoutWritingAnything) {
  const struct {
    FrameOptions options;
    const char* message;
  } cases[] = {
      {{1, 0, 40, 0, false, 0}, "without a frame count is one picture and has no frame 1"},
      {{-1, -3, 40, 0, false, 0}, "without a frame count is one picture and has no frame -1"},
      {{3, 3, 40, 0, false, 0}, "An animation of 3 frames has no frame 3"},
      {{7, 3, 40, 0, false, 0}, "An animation of 3 frames has no frame 7"},
      {{-1, 3, 40, 0, false, 0}, "An animation of 3 frames has no frame -1"},
      {{1, 1, 40, 0, false, 0}, "An animation of 1 frame has no frame 1"},
      {{1, 3, -20, 0, false, 0}, "cannot be shown for -20 ms"},
      {{0, 1, std::numeric_limits<int>::min(), 0, false, 0}, "cannot be shown for -2147483648 ms"},
      {{0, 2, 0, -1, false, 0}, "disposal method is 0 to 7, not -1"},
      {{0, 2, 0, 8, false, 0}, "disposal method is 0 to 7, not 8"},
      {{0, 2, 0, 255, false, 0}, "disposal method is 0 to 7, not 255"},
  };
  for (const auto& c : cases) {
    const host::LogCapture log;
    EXPECT_EQ(Frame(c.options), "") << c.message;
    EXPECT_TRUE(log.Contains(c.message)) << c.message;
    // Refused before the pixels are quantised.
    EXPECT_FALSE(log.Contains("EncodeAnimatedFrame failed")) << c.message;

    std::string output = "kept";
    EXPECT_FALSE(
        EncodeAnimatedFrame({{0, 0, 0}}, Interleaved({0, 0}, 2, 1), {}, c.options, -1, &output));
    EXPECT_EQ(output, "kept");
  }
  // The last frame and a single frame are whole files.
  EXPECT_EQ(Frame({2, 3, 0, 0, false, 0}).back(), '\x3B');
  EXPECT_EQ(Frame({0, 1, 0, 0, false, 0}).substr(0, 6), "GIF89a");
  EXPECT_EQ(Frame({0, 1, 0, 0, false, 0}).back(), '\x3B');
}

TEST(FrameEncoder, WithoutAFrameCountFrameZeroIsAWholePictureWithoutTiming) {
  using namespace std::string_literals;
  for (const int count : {0, -3}) {
    const std::vector<uint8_t> pixels = {0, 0, 255, 255, 0, 0, 0, 255};
    const std::string file =
        EncodeImage(Interleaved(pixels, 2, 4), {0, count, 40, 2, true, 0}, /*transparent=*/true);
    ASSERT_EQ(file.substr(0, 6), "GIF89a") << count;
    EXPECT_EQ(file.back(), '\x3B') << count;
    EXPECT_THAT(file, HasSubstr("NETSCAPE2.0")) << count;
    EXPECT_THAT(file, Not(HasSubstr("\x21\xF9\x04"s))) << count;
  }
}

TEST(FrameEncoder, ConcurrentFirstFramesCarryTheSameReadableMetadata) {
  std::string other;
  std::thread rival([&] { other = Animation(0); });
  const std::string file = Animation(0);
  rival.join();
  EXPECT_EQ(file, other);

  const size_t start = file.find("XMP DataXMP") + 11;
  XmpPtr metadata = xmp_new(&file[start], file.find("\x01\xFF\xFE") - start);
  XmpStringPtr type = xmp_string_new();
  ASSERT_TRUE(xmp_get_property(metadata, pictor::kCreationsNamespace, "Type", type, nullptr));
  EXPECT_STREQ(xmp_string_cstr(type), "VashKelvraAnimation");
  xmp_string_free(type);
  xmp_free(metadata);

  std::string packet;
  EXPECT_FALSE(pictor::CreateXmpPacket("http://other/", pictor::kCreationsPrefix, {}, &packet));
}

}  // namespace
}  // namespace kelvra_editing_util_encoding_gif
