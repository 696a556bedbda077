// The editor's live preview, drawn with OpenGL ES 2.0 into the application's surface.
//
// In order of use: SurfaceCreated(), SurfaceChanged(), SetTexture(), and then SetPipelineParams()
// and DrawFrame() for each frame. A new context starts that order again. The renderer makes no
// context and takes no lock: whatever draws or uploads belongs to the GL thread, and fails while
// the context of the last SurfaceCreated() is not current there. An operation that fails logs why
// and returns false.
//
// What the renderer needs of a processor that may be busy, its pop image and its colour table, is
// fetched by FetchPopImage() and PrepareColorTable() before the renderer is held, so that a caller
// which holds the renderer waits for no processor's analysis or render.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "pictor/editor/edit_processor.h"
#include "pictor/preview/gl_objects.h"
#include "pictor/preview/preview_geometry.h"
#include "pictor/preview/shader_transforms.h"

namespace kelvra_editing_mobile {

// Colours are 0xAARRGGBB, and sizes are pixels.
struct SurfaceStyle {
  int margin_override = 0;  // Stands for every margin unless it is negative.
  uint32_t background_color = 0xFF000000;
  int crop_border_width = 2;
  int crop_corner_size = 10;
  int crop_corner_width = 2;
  int rule_of_thirds_width = 1;
  uint32_t fixed_aspect_color = 0;  // Its alpha is not used.
  float pixel_scale = 1;
  int easter_egg_size = 0;
  bool compatibility_mode = false;  // For old drivers.
};

// Rows of red, green, blue and alpha bytes.
struct RgbaPixels {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bytes;
};

class GPURenderer : public PreviewGeometry {
 public:
  // The one that the natives use. It lives until the process ends.
  static GPURenderer& Instance();

  void SetSurfaceStyle(const SurfaceStyle& style);

  // While this is clear, the processor is not asked for a colour table, and SetTexture() does not
  // upload the looks.
  void SetProcessorInitialized(bool initialized) { processor_initialized_ = initialized; }

  // The crop's corners show whether it is set, that is, not nearly 0.
  void SetForcedAspectRatio(float ratio) { forced_aspect_ratio_ = ratio; }

  // These keep their pixels for every context to come. The looks' tables lie side by side.
  void SetLookTable(RgbaPixels strip, int looks_count);
  void SetEasterEggSprite(RgbaPixels sprite) { sprite_ = std::move(sprite); }

  // Builds the programs in the current context. What the renderer made before is freed if it is of
  // this context, and otherwise kept until that context is current again at a call of the
  // renderer; a context that is closed took its objects with it.
  bool SurfaceCreated();
  // Fails for an empty surface, and for one larger than GL's largest viewport.
  bool SurfaceChanged(const EditProcessor& processor, int width, int height);

  // Uploads the processor's photo as interleaved RGBA, at any size, with the looks, and with its
  // pop image from FetchPopImage() if the processor's editing data is computed. Until then there is
  // no pop image, and LoadPopImageTexture() brings it.
  bool SetTexture(const EditProcessor& processor, const buffer_t& image, EditProcessor::Image pop);

  // The preview stops showing the photo of a processor that is about to be destroyed: it draws
  // the background only until it is given another. Any thread may call it.
  void ForgetProcessor(const EditProcessor& processor);

  // Uploads the looks and the sprite.
  bool SetLookupTableTexture();

  // The processor's pop image at the size that a texture of the current context may have, or null
  // when it has none or no context is current. It waits while the processor computes.
  static EditProcessor::Image FetchPopImage(const EditProcessor& processor);

  // Uploads an image from FetchPopImage(). Succeeds with a warning when there is none.
  bool LoadPopImageTexture(EditProcessor::Image pop);

  // Has the processor make the colour table that SetPipelineParams(next), or without `next`
  // SurfaceChanged() or SetTexture(), will ask it for, unless the processor is not initialised or
  // no context is current. Any thread may call it without holding the renderer.
  void PrepareColorTable(const EditProcessor& processor,
                         const PipelineParams* next = nullptr) const;

  // The parameters stay for the next surface when this one has lost its context, which fails.
  bool SetPipelineParams(const EditProcessor& processor, const PipelineParams& params);

  // Only clears the surface, and fails, while a texture that the parameters need is missing, or the
  // processor of the photo is forgotten.
  bool DrawFrame();

  // The surface as RGBA, top row first. Fails until a frame is drawn on the surface as it is now.
  bool GetScreenShot(std::unique_ptr<pictor::PixelBytes>* out) const;

  static int MaxTextureSize();

 private:
  enum TextureUnit { kInputUnit, kLookUnit, kPopUnit, kColorLightUnit, kSpriteUnit, kUnitCount };

  // What a lost context takes with it.
  struct GlObjects {
    QuadProgram photo;
    QuadProgram crop_frame;
    QuadProgram easter_egg;
    std::array<Texture, kUnitCount> textures;

    // Whether the current context holds them. A closed context's handle may be given to the next
    // one, whose names are then not ours.
    bool AreHere() const;
    void Delete();
  };

  // Objects of a context that was not current when the renderer moved to another.
  struct Leftovers {
    const void* display;
    const void* context;
    GlObjects objects;
  };

  // Whether the objects are those of the current context. Logs why not.
  bool CheckContext() const;
  bool HasOwnContext() const;
  // Whether the current context has the handle of the one where the objects were made.
  bool HandleIsCurrent() const;
  // Frees the leftovers of the current context, and forgets those of closed ones.
  void FreeLeftovers() const;

  bool UploadTexture(TextureUnit unit, const void* pixels, int width, int height);
  bool UploadTexture(TextureUnit unit, const buffer_t& image);
  bool UpdateShaderTransforms(const EditProcessor& processor);
  bool UpdateColorLightTexture(const EditProcessor& processor);

  bool IsReadyToDraw() const;
  void DrawPhoto();
  void DrawCropFrame();
  void DrawEasterEgg();

  SurfaceStyle style_;
  std::atomic<bool> processor_initialized_ = true;
  float forced_aspect_ratio_ = 0;
  RgbaPixels look_table_;
  int looks_count_ = 0;
  RgbaPixels sprite_;

  PipelineParams params_;  // Written under params_mutex_ too, for PrepareColorTable().
  mutable std::mutex params_mutex_;
  PhotoTransforms photo_;
  CropFrameTransforms crop_frame_;
  bool fixed_aspect_ = false;

  GlObjects gl_;
  // At most one for each other context that lives. Any call that finds theirs current frees them.
  mutable std::vector<Leftovers> leftovers_;
  const void* context_ = nullptr;  // Where gl_ was made,
  const void* display_ = nullptr;  // of this display,
  std::thread::id gl_thread_;      // by this thread.
  bool painted_ = false;           // Whether the surface holds a frame of its present size.
  std::optional<PipelineParams> color_light_params_;  // Of the uploaded table, while it is good.
  const EditProcessor* photo_of_ = nullptr;  // Whose photo the input texture holds; never followed.
};

}  // namespace kelvra_editing_mobile
