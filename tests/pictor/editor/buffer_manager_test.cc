#include "pictor/editor/render/buffer_manager.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/android/host_log.h"

namespace kelvra_editing_mobile {
namespace {

using pictor::PixelBytes;

std::unique_ptr<PixelBytes> Image(int width, int height, int channels,
                                  PixelBytes::Layout layout = PixelBytes::kPlanar) {
  auto image = std::make_unique<PixelBytes>(layout);
  EXPECT_TRUE(image->InitFromDimensions(width, height, channels));
  return image;
}

// Each stage writes the buffer that the stage before it read, so the result alternates between
// the input and the scratch image.
TEST(AutoEnhanceBufferManagerTest, TheResultAlternatesBetweenTheTwoImages) {
  for (int swaps = 0; swaps <= 3; ++swaps) {
    SCOPED_TRACE(swaps);
    auto input = Image(8, 6, 3);
    const PixelBytes* const input_address = input.get();
    AutoEnhanceBufferManager buffers;
    ASSERT_TRUE(buffers.Init(std::move(input)));
    const void* const input_pixels = buffers.output()->host;
    for (int i = 0; i < swaps; ++i) {
      ASSERT_TRUE(buffers.Swap());
      EXPECT_EQ(buffers.input()->host == input_pixels, i % 2 == 0);
      EXPECT_EQ(buffers.output()->extent[0], 8);
      EXPECT_EQ(buffers.output()->extent[2], 3);
    }
    std::unique_ptr<PixelBytes> out = Image(1, 1, 1);
    buffers.ReleaseOutput(&out);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out.get() == input_address, swaps % 2 == 0);
    EXPECT_EQ(out->width(), 8);
    EXPECT_EQ(out->height(), 6);
  }
}

// A smaller output covers part of the storage that is there; a larger one gets new storage.
TEST(AutoEnhanceBufferManagerTest, ShrinkingKeepsTheStorage) {
  AutoEnhanceBufferManager buffers;
  ASSERT_TRUE(buffers.Init(Image(8, 6, 3)));
  const void* const input_pixels = buffers.output()->host;
  ASSERT_TRUE(buffers.Swap());
  ASSERT_TRUE(buffers.SwapAndResize(5, 4));
  EXPECT_EQ(buffers.output()->host, input_pixels);
  EXPECT_EQ(buffers.output()->extent[0], 5);
  EXPECT_EQ(buffers.output()->extent[1], 4);
  EXPECT_EQ(buffers.output()->stride[1], PixelBytes::kAlignment);
  ASSERT_TRUE(buffers.SwapAndResize(40, 30));
  EXPECT_EQ(buffers.output()->extent[0], 40);
  EXPECT_EQ(buffers.input()->extent[0], 5);
}

TEST(AutoEnhanceBufferManagerTest, RefusalsAreLoggedFromTheManagersSource) {
  const struct {
    std::unique_ptr<PixelBytes> (*image)();
    const char* line;
  } refusals[] = {
      {[] { return std::unique_ptr<PixelBytes>(); },
       "AutoEnhanceBufferManager: input must be a valid image."},
      {[] { return Image(4, 4, 4); }, "AutoEnhanceBufferManager: input must have 3."},
      {[] { return Image(4, 4, 3, PixelBytes::kChunky); },
       "AutoEnhanceBufferManager: input must be planar format."},
  };
  for (const auto& refusal : refusals) {
    const host::LogCapture log;
    AutoEnhanceBufferManager buffers;
    std::unique_ptr<PixelBytes> image = refusal.image();
    const PixelBytes* const address = image.get();
    EXPECT_FALSE(buffers.Init(std::move(image)));
    EXPECT_EQ(image.get(), address) << "the caller keeps the image";
    ASSERT_EQ(log.entries().size(), 1);
    EXPECT_EQ(log.entries()[0].priority, 6);
    EXPECT_EQ(log.entries()[0].text.substr(0, log.entries()[0].text.find(':')),
              "auto_enhance_buffer_manager");
    EXPECT_TRUE(log.Contains(refusal.line)) << refusal.line;
  }

  AutoEnhanceBufferManager buffers;
  ASSERT_TRUE(buffers.Init(Image(8, 6, 3)));
  const void* const input_pixels = buffers.output()->host;
  const host::LogCapture log;
  EXPECT_FALSE(buffers.SwapAndResize(0, 10));
  EXPECT_TRUE(log.Contains("AutoEnhanceBufferManager invalid resize"));
  EXPECT_EQ(buffers.output()->host, input_pixels) << "the roles stay as they were";
}

}  // namespace
}  // namespace kelvra_editing_mobile
