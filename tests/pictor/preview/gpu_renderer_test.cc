#include "pictor/preview/gpu_renderer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "pictor/image/buffer_util.h"
#include "platform/android/host_log.h"
#include "platform/gl/offscreen_surface.h"
#include "tests/support/editor/editor_fixtures.h"

namespace kelvra_editing_mobile {
namespace {

using samples::RgbaImage;
using testing::ElementsAre;

constexpr int kWidth = 192;
constexpr int kHeight = 128;
constexpr int kSurfaceSide = 256;
constexpr uint32_t kMagenta = 0xFFFF00FF;

#if defined(__has_feature)
constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool kAddressSanitizer = false;
#endif

std::array<int, 3> ColorAt(const RgbaImage& image, int x, int y) {
  const uint8_t* pixel = &image.pixels.at(4 * (y * image.width + x));
  return {pixel[0], pixel[1], pixel[2]};
}

// Smooth enough that a fraction of a pixel makes little difference, and nowhere symmetric.
RgbaImage SmoothPhoto(float gain = 1) {
  RgbaImage photo = {kWidth, kHeight};
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const double waves = 100 + 60 * std::sin(x * 0.06 + y * 0.04);
      for (const double value : {20.0 + x, 30.0 + y, waves}) photo.pixels.push_back(value * gain);
      photo.pixels.push_back(255);
    }
  }
  return photo;
}

RgbaPixels LookStrip() {
  std::vector<RgbaImage> tables;
  for (int i = 0; i < samples::kLookCount; ++i) tables.push_back(samples::LookTable(i));
  RgbaPixels strip = {samples::kLookCount * tables[0].width, tables[0].height};
  for (int y = 0; y < strip.height; ++y) {
    for (const RgbaImage& table : tables) {
      const auto row = table.pixels.begin() + 4 * table.width * y;
      strip.bytes.insert(strip.bytes.end(), row, row + 4 * table.width);
    }
  }
  return strip;
}

// The objects of the current context: every name up to a bound that the tests' names stay far
// below, asked for as each kind of object.
int LiveGlObjects() {
  constexpr GLuint kNames = 4096;
  int live = 0;
  for (GLuint name = 1; name <= kNames; ++name) {
    live += glIsTexture(name) + glIsBuffer(name) + glIsProgram(name) + glIsShader(name);
  }
  return live;
}

// Another GL thread, with a context of its own for as long as it runs. Run() waits for the task.
class ContextThread {
 public:
  ContextThread() : thread_([this] { Serve(); }) {}
  ~ContextThread() { Close(); }

  void Run(std::function<void()> task) {
    std::unique_lock<std::mutex> lock(mutex_);
    task_ = std::move(task);
    changed_.notify_all();
    changed_.wait(lock, [&] { return task_ == nullptr; });
  }

  // Destroys the context.
  void Close() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      closing_ = true;
      changed_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
  }

 private:
  void Serve() {
    const host::OffscreenSurface surface(kSurfaceSide, kSurfaceSide);
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
      changed_.wait(lock, [&] { return task_ != nullptr || closing_; });
      if (task_ == nullptr) return;
      EXPECT_TRUE(surface.ok());
      if (surface.ok()) task_();
      task_ = nullptr;
      changed_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void()> task_;
  bool closing_ = false;
  std::thread thread_;
};

class GPURendererTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { InstallSampleAssets(); }

  void SetUp() override {
    ASSERT_TRUE(surface_.ok());
    RgbaImage sprite = samples::EasterEggSprite();
    renderer_.SetEasterEggSprite({sprite.width, sprite.height, std::move(sprite.pixels)});
    renderer_.SetLookTable(LookStrip(), samples::kLookCount);
    style_.margin_override = -1;
    style_.background_color = kMagenta;
    style_.easter_egg_size = 64;
    CreateSurface();
  }

  void TearDown() override { EXPECT_EQ(glGetError(), GL_NO_ERROR); }

  void CreateSurface() {
    renderer_.SetSurfaceStyle(style_);
    ASSERT_TRUE(renderer_.SurfaceCreated());
  }

  void Show(const RgbaImage& photo,
            const kelvra_editing_filters::EditList& list = ListWithoutFaces()) {
    ASSERT_TRUE(OpenPhoto(&processor_, photo, list));
    ASSERT_TRUE(renderer_.SurfaceChanged(processor_, kSurfaceSide, kSurfaceSide - 32));
    ASSERT_TRUE(
        renderer_.SetTexture(processor_, BufferOf(photo), GPURenderer::FetchPopImage(processor_)));
  }

  RgbaImage Draw(const PipelineParams& params) {
    std::unique_ptr<pictor::PixelBytes> shot;
    EXPECT_TRUE(renderer_.SetPipelineParams(processor_, params) && renderer_.DrawFrame());
    EXPECT_TRUE(renderer_.GetScreenShot(&shot));
    return ToRgba(shot->buffer());
  }

  // The largest difference in levels between the full render and the preview. The margins are set
  // so that the crop is drawn at the render's size, at (8, 4).
  int DifferenceFromRender(PipelineParams params) {
    const RgbaImage render = Render(&processor_, params);
    EXPECT_FALSE(render.pixels.empty());
    const CropRect window = PreviewGeometry::CropWindow(params);
    params.marginLeft = 8 - render.width * (params.cropLeft - window.left) / params.crop().width();
    params.marginTop = 4 - render.height * (params.cropTop - window.top) / params.crop().height();
    params.marginRight =
        kSurfaceSide - params.marginLeft - render.width * window.width() / params.crop().width();
    params.marginBottom = kSurfaceSide - 32 - params.marginTop -
                          render.height * window.height() / params.crop().height();
    const RgbaImage shot = Draw(params);

    const int border = params.outsideCropTool ? 0 : 3;
    int largest = 0;
    for (int y = border; y < render.height - border; ++y) {
      for (int x = border; x < render.width - border; ++x) {
        for (int c = 0; c < 3; ++c) {
          largest = std::max(largest,
                             std::abs(ColorAt(render, x, y)[c] - ColorAt(shot, x + 8, y + 4)[c]));
        }
      }
    }
    return largest;
  }

  // Draws the photo on the current context, and returns the objects that live there then.
  int SetUpOnCurrentContext(const RgbaImage& photo) {
    renderer_.SetSurfaceStyle(style_);
    EXPECT_TRUE(renderer_.SurfaceCreated());
    EXPECT_TRUE(renderer_.SurfaceChanged(processor_, kSurfaceSide, kSurfaceSide));
    EXPECT_TRUE(renderer_.SetTexture(processor_, BufferOf(photo), nullptr));
    EXPECT_TRUE(renderer_.DrawFrame());
    return LiveGlObjects();
  }

  host::OffscreenSurface surface_{kSurfaceSide, kSurfaceSide};
  SurfaceStyle style_;
  EditProcessor processor_;
  GPURenderer renderer_;
};

TEST_F(GPURendererTest, EachEffectMatchesTheFullRender) {
  kelvra_editing_filters::EditList list;
  *list.mutable_edit_list_data()->mutable_face_data()->add_compact_faces() =
      FaceAt(40, 50, 110, 100, kWidth, kHeight);
  Show(samples::LandscapePhoto(kWidth, kHeight), list);

  using P = PipelineParams;
  const std::function<void(P&)> edits[] = {
      [](P&) {},
      [](P& p) { p.lightStrength = 0.7f; },
      [](P& p) { p.colorStrength = 0.6f; },
      [](P& p) { p.popStrength = 1; },
      [](P& p) { p.look = 5, p.lookIntensity = 0.3f; },
      [](P& p) { p.look = 9, p.lookIntensity = 0.9f; },
      [](P& p) { p.look = 14, p.lookIntensity = 0.1f; },
      [](P& p) { p.vignetteStrength = -0.8f, p.vignetteCenterX = 0.3f; },
  };
  for (const auto& edit : edits) {
    P params;
    edit(params);
    EXPECT_LE(DifferenceFromRender(params), 5) << "Edit " << &edit - edits;
  }
}

TEST_F(GPURendererTest, TurnsAndCropsMatchTheFullRenderInAndOutOfTheCropTool) {
  Show(SmoothPhoto());
  for (int variant = 0; variant < 16; ++variant) {
    PipelineParams params;
    params.rotateAngle = variant % 4 * kPi / 2;
    params.straightenAngle = variant & 4 ? 0.2f : 0;
    params.outsideCropTool = variant & 8;
    params.set_crop({0.125f, 0.25f, 0.8755f, 0.938f});
    params.vignetteStrength = -0.3f;
    params.vignetteCenterY = 0.2f;
    EXPECT_LE(DifferenceFromRender(params), 7) << "Variant " << variant;
  }
}

TEST_F(GPURendererTest, ThePhotoLandsOnItsScreenRectangle) {
  Show(SmoothPhoto());
  for (int variant = 0; variant < 16; ++variant) {
    SCOPED_TRACE(variant);
    PipelineParams params;
    params.rotateAngle = variant % 2 * kPi / 2;
    params.outsideCropTool = variant & 2;
    params.zoomScale = variant & 4 ? 1.3f : 1;
    params.zoomCenterX = 0.4f;
    params.zoomCenterY = 0.55f;
    params.marginLeft = variant & 8 ? 150 : 30;
    params.marginRight = params.marginTop = 40;
    params.marginBottom = variant & 8 ? 30 : 90;
    params.cropTop = 0.3f;

    // Without the photo, the surface has no green but for the crop's border, which is on the photo.
    const RgbaImage shot = Draw(params);
    CropRect drawn = {kSurfaceSide, kSurfaceSide, 0, 0};
    for (float y = 0; y < shot.height; ++y) {
      for (float x = 0; x < shot.width; ++x) {
        if (ColorAt(shot, x, y)[1] > 0) drawn = Union(drawn, {x, y, x + 1, y + 1});
      }
    }
    const ScreenRect expected = renderer_.GetImageScreenRect(params).value();
    EXPECT_NEAR(drawn.left, expected.x, 0.51);
    EXPECT_NEAR(drawn.top, expected.y, 0.51);
    EXPECT_NEAR(drawn.right, expected.x + expected.width, 0.51);
    EXPECT_NEAR(drawn.bottom, expected.y + expected.height, 0.51);
  }
}

TEST_F(GPURendererTest, TheCropToolShadesTheOutsideAndDrawsItsGridAndTheSprite) {
  Show(SmoothPhoto(/*gain=*/0));
  PipelineParams params;
  params.outsideCropTool = false;
  params.ruleOfThirdsOpacity = 1;
  params.set_crop({0.25f, 0, 1, 1});  // From x = 64, in thirds of 64 pixels.
  params.easterEggShow = true;
  params.easterEggX = 0.125f;
  params.easterEggY = 0.5f;
  const RgbaImage shot = Draw(params);
  EXPECT_THAT(ColorAt(shot, 100, 5), ElementsAre(102, 0, 102));
  EXPECT_THAT(ColorAt(shot, 65, 100), ElementsAre(255, 255, 255));
  EXPECT_THAT(ColorAt(shot, 66, 100), ElementsAre(0, 0, 0));
  EXPECT_NEAR(ColorAt(shot, 128, 100)[0], 128, 2);
  EXPECT_THAT(ColorAt(shot, 32, 88), ElementsAre(230, 26, 26));  // The rocket's nose.
  EXPECT_THAT(ColorAt(shot, 32, 130), ElementsAre(0, 0, 0));
  params.easterEggFrame = 7;
  EXPECT_EQ(ColorAt(Draw(params), 32, 130)[0], 255);  // Its flame has grown.
}

TEST_F(GPURendererTest, ANewPhotoGetsItsOwnColourTable) {
  Show(SmoothPhoto());
  PipelineParams params;
  params.lightStrength = 0.5f;
  Draw(params);
  const RgbaImage dark = SmoothPhoto(/*gain=*/0.5f);
  ASSERT_TRUE(OpenPhoto(&processor_, dark));
  ASSERT_TRUE(
      renderer_.SetTexture(processor_, BufferOf(dark), GPURenderer::FetchPopImage(processor_)));
  EXPECT_LE(DifferenceFromRender(params), 3);
}

TEST_F(GPURendererTest, NothingIsDrawnUntilItsTexturesAreThere) {
  const host::LogCapture log;
  const RgbaImage photo = SmoothPhoto();
  EXPECT_FALSE(renderer_.DrawFrame());
  EXPECT_TRUE(log.Contains("GPURenderer: DrawFrame failed - not initialized"));

  ASSERT_TRUE(processor_.InitializeImage(BufferOf(photo)));
  ASSERT_TRUE(
      renderer_.SetTexture(processor_, BufferOf(photo), GPURenderer::FetchPopImage(processor_)));
  EXPECT_TRUE(renderer_.LoadPopImageTexture(GPURenderer::FetchPopImage(processor_)));
  EXPECT_TRUE(renderer_.DrawFrame());
  PipelineParams params;
  params.popStrength = 0.0001f;
  EXPECT_TRUE(renderer_.SetPipelineParams(processor_, params));
  EXPECT_FALSE(renderer_.DrawFrame());

  GPURenderer without_surface;
  without_surface.SetLookTable(LookStrip(), samples::kLookCount);
  EXPECT_FALSE(without_surface.SetLookupTableTexture());
  EXPECT_TRUE(log.Contains("GPURenderer: Surface was not initialized yet."));
  // Without a surface, having no pop image to load is no success either.
  const host::LogCapture pop_log;
  EXPECT_FALSE(without_surface.LoadPopImageTexture(nullptr));
  EXPECT_TRUE(pop_log.Contains("GPURenderer: Surface was not initialized yet."));
  EXPECT_FALSE(pop_log.Contains("No pop image to load"));
}

TEST_F(GPURendererTest, CompatibilityModeCutsTheMarkedRegionsAndStillDraws) {
  const std::string region =
      "// COMPATIBILITY MODE REMOVE START x // COMPATIBILITY MODE REMOVE END";
  EXPECT_EQ(RemoveIncompatibleRegions("a" + region + "b" + region), "ab");
  style_.compatibility_mode = true;
  CreateSurface();
  Show(SmoothPhoto());
  EXPECT_LE(DifferenceFromRender({}), 5);
}

// However often the preview is set up on one context and then another, each keeps one set of its
// objects, and one that is current again at any call of the renderer is rid of them. A closed
// context's objects are neither freed in a new one nor taken for its own.
TEST_F(GPURendererTest, ContextsTakingTurnsKeepOneSetOfObjectsEach) {
  const RgbaImage photo = SmoothPhoto();
  ASSERT_TRUE(OpenPhoto(&processor_, photo));
  const auto set_up = [&] { return SetUpOnCurrentContext(photo); };
  const int one_set = set_up();
  EXPECT_GT(one_set, 10);
  {
    ContextThread other;
    for (int turn = 0; turn < 8; ++turn) {
      other.Run([&] { EXPECT_EQ(set_up(), one_set) << "turn " << turn; });
      EXPECT_EQ(set_up(), one_set) << "turn " << turn;
    }
    other.Run([&] { set_up(); });
    EXPECT_FALSE(renderer_.DrawFrame());
    EXPECT_EQ(LiveGlObjects(), 0);
  }

  ContextThread next;
  GLuint own_texture = 0;
  next.Run([&] {
    glGenTextures(1, &own_texture);
    glBindTexture(GL_TEXTURE_2D, own_texture);
    EXPECT_EQ(set_up(), one_set + 1);
  });
  EXPECT_EQ(set_up(), one_set);
  next.Run([&] {
    EXPECT_FALSE(renderer_.DrawFrame());
    EXPECT_TRUE(glIsTexture(own_texture));
    EXPECT_EQ(LiveGlObjects(), 1);
  });
}

// EGL may give a closed context's handle to the next context made, on another thread too. Until
// the preview is set up there, that context is not the preview's: its calls fail, and leave the
// application's own objects of the same names alone.
TEST_F(GPURendererTest, ANewContextWithAClosedOnesHandleIsNotThePreviews) {
  if (kAddressSanitizer) {
    GTEST_SKIP() << "The address sanitizer holds freed memory back, so no handle comes back";
  }
  const RgbaImage photo = SmoothPhoto();
  ASSERT_TRUE(OpenPhoto(&processor_, photo));
  // The host's EGL gives a handle again within a few dozen contexts; an emulated build makes few
  // contexts in the time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int made = 0;
  for (; made < 100 && std::chrono::steady_clock::now() < deadline; ++made) {
    const void* closed = nullptr;
    int one_set = 0;
    ContextThread first;
    first.Run([&] {
      closed = eglGetCurrentContext();
      one_set = SetUpOnCurrentContext(photo);
    });
    first.Close();

    bool reused = false;
    ContextThread next;
    next.Run([&] {
      if (eglGetCurrentContext() != closed) return;
      reused = true;
      std::array<GLuint, 20> own = {};
      glGenTextures(own.size(), own.data());
      for (const GLuint texture : own) glBindTexture(GL_TEXTURE_2D, texture);
      glBindTexture(GL_TEXTURE_2D, 0);
      const auto own_left = [&] {
        return std::count_if(own.begin(), own.end(), [](GLuint name) { return glIsTexture(name); });
      };

      const host::LogCapture log;
      EXPECT_FALSE(renderer_.DrawFrame());
      EXPECT_FALSE(renderer_.SetPipelineParams(processor_, {}));
      EXPECT_FALSE(renderer_.SetTexture(processor_, BufferOf(photo), nullptr));
      EXPECT_TRUE(log.Contains("GPURenderer: the GL context of the surface is gone."));
      EXPECT_EQ(own_left(), own.size());
      EXPECT_EQ(glGetError(), GL_NO_ERROR);

      EXPECT_EQ(SetUpOnCurrentContext(photo), one_set + own.size());
      EXPECT_EQ(own_left(), own.size());
    });
    if (reused) return;
  }
  GTEST_SKIP() << "EGL gave no closed context's handle again in " << made << " contexts";
}

TEST_F(GPURendererTest, ABrokenShaderIsReported) {
  const host::LogCapture log;
  EXPECT_FALSE(QuadProgram().Build({"nonsense", "", ""}, false));
  EXPECT_TRUE(log.Contains("GPURenderer: GLSL Compilation Failed."));
  EXPECT_TRUE(log.Contains("GPURenderer: Failed to compile vertex shader"));
}

}  // namespace
}  // namespace kelvra_editing_mobile
