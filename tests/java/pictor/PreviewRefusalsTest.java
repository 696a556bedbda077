package pictor;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import android.graphics.Bitmap;
import android.graphics.RectF;
import com.velmor.android.apps.quillmark.nativebridge.NativeRenderer;
import com.velmor.android.apps.quillmark.renderer.PipelineParams;
import host.OffscreenSurface;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.function.Function;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import org.junit.jupiter.params.provider.ValueSource;
import samples.pictor.editor.EditorSamples;
import support.HostLog;
import support.ResidentMemory;

/** The preview fails, with a log line, where it has nothing true to show or to answer. */
class PreviewRefusalsTest extends EditorTestBase {
  private static final float NAN = Float.NaN;

  private final NativeRenderer editor = open();

  private OffscreenSurface showThePhoto() {
    OffscreenSurface surface = new OffscreenSurface(WIDTH, HEIGHT);
    assertTrue(editor.surfaceCreated(context) > 0);
    assertTrue(editor.surfaceChanged(WIDTH, HEIGHT));
    assertTrue(editor.setGPUInputImage(photo, 0, 0));
    return surface;
  }

  @Test
  void aScreenShotNeedsAFrameDrawnOnTheSurfaceAsItIs() {
    try (OffscreenSurface surface = showThePhoto()) {
      assertNull(editor.getScreenShot());
      assertTrue(log.contains("GPURenderer: nothing has been drawn on the surface yet."));
      assertTrue(editor.drawFrame());
      assertEquals(WIDTH, editor.getScreenShot().getWidth());

      assertTrue(editor.surfaceChanged(WIDTH / 2, HEIGHT));
      assertNull(editor.getScreenShot());
      assertFalse(editor.surfaceChanged(0, HEIGHT));
      // No viewport is that large, and a screen shot of it would be 4 GB.
      assertFalse(editor.surfaceChanged(1 << 15, 1 << 15));
      assertTrue(log.contains("GPURenderer: a surface of 32768 x 32768 is larger than GL can draw"));
    }
  }

  @Test
  void aPhotoWiderThanATextureMayBeIsRefused() {
    try (OffscreenSurface surface = showThePhoto()) {
      int widest = editor.surfaceCreated(context);
      assertTrue(editor.surfaceChanged(WIDTH, HEIGHT));
      Bitmap wide = Bitmap.createBitmap(widest + 1, 1, Bitmap.Config.ARGB_8888);
      assertFalse(editor.setGPUInputImage(wide, 0, 0));
      assertTrue(log.contains("on a texture of " + (widest + 1) + " x 1"));
      assertFalse(editor.drawFrame());
      assertNull(editor.followCrop(new PipelineParams(), 0.1f));
    }
  }

  @Test
  void withoutTheContextOfItsSurfaceThePreviewFails() {
    OffscreenSurface first = showThePhoto();
    assertTrue(editor.drawFrame());
    first.close();

    assertFalse(editor.drawFrame());
    assertFalse(editor.setGPUInputImage(photo, 0, 0));
    assertNull(editor.getScreenShot());
    assertFalse(editor.surfaceChanged(WIDTH, HEIGHT));
    assertFalse(editor.loadLookupTable());
    assertFalse(editor.loadPopImageTexture());
    HostLog gone = new HostLog();
    assertFalse(editor.setPipelineParams(new PipelineParams()));
    assertTrue(gone.contains("GPURenderer: the GL context of the surface is gone."));
    assertTrue(log.contains("GPURenderer: the GL context of the surface is gone."));
    assertEquals(0, editor.surfaceCreated(context));
    assertTrue(log.contains("GPURenderer: no GL context is current."));

    try (OffscreenSurface second = new OffscreenSurface(WIDTH, HEIGHT)) {
      // Until it is created again, the surface has nothing in this context.
      assertFalse(editor.drawFrame());
      assertTrue(editor.surfaceCreated(context) > 0);
      assertTrue(editor.surfaceChanged(WIDTH, HEIGHT));
      assertTrue(editor.setGPUInputImage(photo, 0, 0));
      assertTrue(editor.drawFrame());
      assertNotNull(editor.getScreenShot());
    }
  }

  @Test
  void thePhotoOfADisposedEditorIsNoLongerDrawn() {
    try (OffscreenSurface surface = showThePhoto()) {
      NativeRenderer other = open();
      other.dispose();
      assertTrue(editor.drawFrame());
      Bitmap shown = editor.getScreenShot();

      editor.dispose();
      assertFalse(editor.drawFrame());
      assertTrue(log.contains("GPURenderer: DrawFrame failed - not initialized"));
      Bitmap background = editor.getScreenShot();
      assertFalse(background.sameAs(shown));
      assertEquals(background.getPixel(0, 0), background.getPixel(WIDTH / 2, HEIGHT / 2));

      NativeRenderer next = open();
      assertTrue(next.setGPUInputImage(photo, 0, 0));
      assertTrue(next.drawFrame());
      assertTrue(next.getScreenShot().sameAs(shown));
    }
  }

  // The next photo waits for its own pop image, whether or not the last editor is disposed of.
  @ParameterizedTest(name = "the last editor disposed of: {0}")
  @ValueSource(booleans = {false, true})
  void aPhotoShownBeforeItsAnalysisDrawsNoPopImageOfTheLast(boolean disposeOfTheLast) {
    PipelineParams popped = new PipelineParams();
    popped.popStrength = 1;
    try (OffscreenSurface surface = showThePhoto()) {
      assertTrue(editor.setPipelineParams(popped));
      assertTrue(editor.drawFrame());
      if (disposeOfTheLast) {
        editor.dispose();
      }
      Bitmap grey = Bitmap.createBitmap(WIDTH, HEIGHT, Bitmap.Config.ARGB_8888);
      grey.eraseColor(0xFF808080);
      NativeRenderer next = newEditor();
      next.initializeEditList(EditorSamples.listWithoutFaces(), true);
      assertTrue(next.initializeImage(context, grey).jniInitializationSuccess);
      assertTrue(next.setGPUInputImage(grey, 0, 0));
      assertTrue(next.setPipelineParams(popped));
      HostLog drawn = new HostLog();
      assertFalse(next.drawFrame());
      assertTrue(drawn.contains("GPURenderer: DrawFrame failed - not initialized"));

      assertTrue(next.computeEditingData(true));
      assertTrue(next.loadPopImageTexture());
      assertTrue(next.drawFrame());
    }
  }

  @Test
  void offTheGlThreadThePreviewSaysThatItIsTheWrongThread() throws Exception {
    try (OffscreenSurface surface = showThePhoto()) {
      List<Object> results = new ArrayList<>();
      Thread other =
          new Thread(
              () -> {
                results.add(editor.drawFrame());
                results.add(editor.setGPUInputImage(photo, 0, 0));
                results.add(editor.loadLookupTable());
                results.add(editor.getScreenShot());
              });
      other.start();
      other.join();
      assertEquals(Arrays.asList(false, false, false, null), results);
      assertTrue(log.contains("GPURenderer: called on a thread that is not the GL thread"));
      assertFalse(log.contains("GPURenderer: the GL context of the surface is gone."));
      assertTrue(editor.drawFrame());
      assertNotNull(editor.getScreenShot());
    }
  }

  @Test
  void creatingTheSurfaceAgainFreesWhatItMadeBefore() {
    try (OffscreenSurface surface = showThePhoto()) {
      long growth =
          ResidentMemory.growthOver(
              60,
              () -> {
                assertTrue(editor.surfaceCreated(context) > 0);
                assertTrue(editor.surfaceChanged(WIDTH, HEIGHT));
                assertTrue(editor.setGPUInputImage(photo, 0, 0));
              });
      // Each creation builds three programs and uploads five textures: a leak would be over 50 MB.
      assertTrue(growth < 20_000, growth + " kB more are resident");
      assertTrue(editor.drawFrame());
      assertNotNull(editor.getScreenShot());
    }
  }

  static Stream<Arguments> cropToolCallsWithAValueThatIsNotANumber() {
    PipelineParams nan = new PipelineParams();
    nan.cropRight = NAN;
    PipelineParams fine = new PipelineParams();
    return Stream.of(
        call("getImageScreenRect", e -> e.getImageScreenRect(nan)),
        call("getUserFriendlyCropCoordinates", e -> e.getUserFriendlyCropCoordinates(nan)),
        call(
            "isCropWidthConstrained",
            e -> e.isCropWidthConstrained(fine, 0, NAN, 1, 1) ? "constrained" : null),
        call("zoomCenterForMove", e -> e.zoomCenterForMove(nan)),
        call(
            "computeEndPipelineParamsForResetRotateAnimation",
            e -> e.computeEndPipelineParamsForResetRotateAnimation(fine, NAN, true, fine)),
        call(
            "computeSmoothFactorForResetRotateAnimation",
            e -> e.computeSmoothFactorForResetRotateAnimation(fine, nan)),
        call(
            "computeRotationAnimationPipelineParams",
            e -> e.computeRotationAnimationPipelineParams(fine, fine, 0.5f, new float[] {1, NAN}, fine)),
        call("magicMove", e -> e.magicMove(fine, 1, 15, 0, 0, 0, 0, NAN, 1)),
        call("magicPinch", e -> e.magicPinch(nan, 1, 0, 0, 1, 1)),
        call("magicStraighten", e -> e.magicStraighten(fine, NAN, 0)),
        call("followCrop", e -> e.followCrop(fine, NAN)),
        call("fitAndRotateRect", e -> e.fitAndRotateRect(fine, nan, 4, 3)),
        call("fitAndRotateRect", e -> e.fitAndRotateRect(fine, fine, 4, 0)));
  }

  private static Arguments call(String name, Function<NativeRenderer, Object> call) {
    return Arguments.of(name, call);
  }

  @ParameterizedTest(name = "{0}")
  @MethodSource
  void cropToolCallsWithAValueThatIsNotANumber(String name, Function<NativeRenderer, Object> call) {
    try (OffscreenSurface surface = showThePhoto()) {
      assertNull(call.apply(editor));
      assertTrue(
          log.lines().stream()
              .anyMatch(line -> line.contains(name + ": ") && line.matches(".*(number|empty).*")),
          "no log line of " + name);
    }
  }

  @Test
  void cropRectanglesKeepTheirSidesWhenAnArgumentIsNotANumber() {
    try (OffscreenSurface surface = showThePhoto()) {
      RectF out = new RectF(0.1f, 0.2f, 0.3f, 0.4f);
      editor.changeToDesiredCropRect(0, 0, NAN, 0, 0, 1, 1, out);
      editor.resizeCropRectWithForcedAspectRatio(1, 0, 0, 0, 0, 1, 1, 0, 0, NAN, 1, out);
      assertArrayEquals(
          new float[] {0.1f, 0.2f, 0.3f, 0.4f},
          new float[] {out.left, out.top, out.right, out.bottom});
      assertTrue(log.contains("changeToDesiredCropRect: an argument is not a finite number."));
      assertTrue(log.contains("resizeCropRectWithForcedAspectRatio: an argument is not"));
    }
  }

  @Test
  void anAspectRatioThatIsNotANumberIsRefused() {
    try (OffscreenSurface surface = showThePhoto()) {
      assertFalse(editor.setGPUInputImage(photo, 0, NAN));
      editor.setForcedAspectRatio(-1);
      assertTrue(log.contains("setGPUInputImage: nan is no aspect ratio."));
      assertTrue(log.contains("setForcedAspectRatio: -1 is no aspect ratio."));
    }
  }
}
