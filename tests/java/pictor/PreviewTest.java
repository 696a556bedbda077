package pictor;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import android.graphics.Bitmap;
import android.graphics.RectF;
import com.velmor.android.apps.quillmark.nativebridge.NativeRenderer;
import com.velmor.android.apps.quillmark.renderer.PipelineParams;
import host.OffscreenSurface;
import java.lang.reflect.Field;
import java.util.concurrent.FutureTask;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import samples.pictor.editor.EditorSamples;

/** The preview's and the crop tool's natives, on a surface 40 pixels wider than the photo. */
class PreviewTest extends EditorTestBase {
  private static final float QUARTER_TURN = (float) (Math.PI / 2);

  private final OffscreenSurface surface = new OffscreenSurface(WIDTH + 40, HEIGHT);
  private final NativeRenderer editor = open();

  @BeforeEach
  void showThePhoto() {
    assertTrue(editor.surfaceCreated(context) >= 2048);
    assertTrue(editor.surfaceChanged(WIDTH + 40, HEIGHT));
    assertTrue(editor.setGPUInputImage(photo, 0, 0));
  }

  @AfterEach
  void closeTheSurface() {
    surface.close();
  }

  private Bitmap draw(PipelineParams params) {
    assertTrue(editor.setPipelineParams(params));
    assertTrue(editor.drawFrame());
    return editor.getScreenShot();
  }

  private static PipelineParams cropped(float left, float top, float right, float bottom) {
    PipelineParams params = new PipelineParams();
    params.cropLeft = left;
    params.cropTop = top;
    params.cropRight = right;
    params.cropBottom = bottom;
    return params;
  }

  private static void assertRect(RectF rect, float... sides) {
    assertArrayEquals(sides, new float[] {rect.left, rect.top, rect.right, rect.bottom}, 0.002f);
  }

  private static void assertCrop(PipelineParams p, float... sides) {
    assertRect(new RectF(p.cropLeft, p.cropTop, p.cropRight, p.cropBottom), sides);
  }

  @Test
  void thePhotoIsDrawnOnTheBackgroundWhateverItsRowPadding() {
    Bitmap shot = draw(new PipelineParams());
    assertRect(editor.getImageScreenRect(new PipelineParams()), 20, 0, 180, 120);
    assertEquals(EditorSamples.BACKGROUND, shot.getPixel(19, 60));
    assertEquals(100, shot.getPixel(20 + 100, 30) >> 16 & 0xFF, 2);
    assertEquals(30, shot.getPixel(20 + 100, 30) >> 8 & 0xFF, 2);

    Bitmap padded = paint(Bitmap.createPadded(WIDTH, HEIGHT, Bitmap.Config.ARGB_8888, 12));
    assertTrue(editor.setGPUInputImage(padded, 0, 0));
    assertTrue(shot.sameAs(draw(new PipelineParams())));
    assertFalse(padded.isLocked());
  }

  // The bitmap is refused before its pixels are locked: a lock would wait for the bitmap's guard,
  // which this thread holds meanwhile.
  @Test
  void aBitmapOfTheWrongFormatIsRefusedBeforeItIsLocked() throws Exception {
    Bitmap alpha = Bitmap.createBitmap(8, 8, Bitmap.Config.ALPHA_8);
    Field guardField = Bitmap.class.getDeclaredField("lockGuard");
    guardField.setAccessible(true);
    FutureTask<Boolean> refusal = new FutureTask<>(() -> editor.setGPUInputImage(alpha, 0, 0));
    synchronized (guardField.get(alpha)) {
      new Thread(refusal).start();
      assertFalse(refusal.get(10, TimeUnit.SECONDS));
    }
    assertTrue(log.contains("ScopedBitmapLock: Wrong bitmap format."));
    assertTrue(log.contains("setGPUInputImage: nullptr bitmap data."));
  }

  @Test
  void texturesCanFollowOnceTheProcessorIsReady() {
    PipelineParams params = new PipelineParams();
    params.look = 4;
    params.popStrength = 1;
    Bitmap expected = draw(params);

    editor.surfaceCreated(context);
    editor.markProcessorInitialized(false);
    assertTrue(editor.setGPUInputImage(photo, 0, 0));
    assertFalse(editor.drawFrame());
    editor.markProcessorInitialized(true);
    assertTrue(editor.loadLookupTable());
    assertTrue(editor.loadPopImageTexture());
    assertTrue(expected.sameAs(draw(params)));
  }

  @Test
  void aForcedAspectRatioColoursTheCropsCorners() {
    PipelineParams params = new PipelineParams();
    params.outsideCropTool = false;
    assertEquals(0xFFFFFFFF, draw(params).getPixel(24, 20));
    editor.setForcedAspectRatio(1.5f);
    assertEquals(EditorSamples.FIXED_ASPECT_COLOR, draw(params).getPixel(24, 20));
  }

  @Test
  void aCropPushedToTheEdgesAtTheSteepestAngleRendersAgainFromTheSavedList() {
    for (int turns = 0; turns < 4; ++turns) {
      for (float angle : new float[] {(float) (Math.PI / 4), (float) (-Math.PI / 4)}) {
        PipelineParams params = new PipelineParams();
        params.rotateAngle = (float) (turns * Math.PI / 2);
        params.straightenAngle = angle;
        params = editor.magicStraighten(params, angle, 0);
        params = editor.magicPinch(params, 1, -5, -5, 6, 6);
        params = editor.magicMove(params, 1, 1, 0, 0, -5, -5, params.cropRight, params.cropBottom);
        NativeRenderer saving = open();
        Bitmap first = saving.computeResultImage(params, false);
        String where = turns + " turns, " + angle;
        assertTrue(first != null && first.getWidth() > 0, where);

        NativeRenderer reopened = open(saving.getEditListBytes());
        PipelineParams stored = reopened.getPipelineParams();
        assertEquals(angle, stored.straightenAngle, 1e-6f, where);
        assertTrue(first.sameAs(reopened.computeResultImage(stored, true)), where);
      }
    }
    assertFalse(log.contains("the crop is out of range"));
  }

  @Test
  void theCropToolsArgumentsArriveInOrder() {
    PipelineParams params = cropped(0.1f, 0.2f, 0.5f, 0.7f);
    assertCrop(editor.magicMove(params, 1, 15, 0, 0, 0.8f, 0.1f, 1.2f, 0.6f), 0.6f, 0.1f, 1, 0.6f);
    assertCrop(editor.magicPinch(params, 1, -0.1f, 0.1f, 0.7f, 0.8f), 0, 0.1f, 0.8f, 0.8f);
    assertTrue(editor.isCropWidthConstrained(params, 0, 0.4f, 1, 0.6f));
    assertFalse(editor.isCropWidthConstrained(params, 0.4f, 0, 0.6f, 1));

    RectF out = new RectF();
    editor.changeToDesiredCropRect(0, 0, 1, 0, 0, 1, 1, out);
    assertRect(out, 0.125f, 0, 0.875f, 1);
    editor.resizeCropRectWithForcedAspectRatio(
        4 / 3f, 0, 0, 0.3f, 0.3f, 0.7f, 0.7f, 0.2f, 0.3f, 0.7f, 0.7f, out);
    assertRect(out, 0.2f, 0.25f, 0.7f, 0.75f);

    // Straightening by 0.3 radians enlarges this photo 1.349 times.
    PipelineParams tilted = cropped(0.3f, 0.3f, 0.7f, 0.7f);
    assertCrop(editor.followCrop(tilted, 0.3f), 0.23f, 0.23f, 0.77f, 0.77f);
    tilted.straightenAngle = 0.3f;
    assertRect(editor.getUserFriendlyCropCoordinates(tilted), 0.352f, 0.352f, 0.648f, 0.648f);
    PipelineParams right = cropped(0.5f, 0.35f, 0.8f, 0.65f);
    right.straightenAngle = 0.3f;
    assertCrop(editor.magicStraighten(right, 0.3f, 0), 0.543f, 0.43f, 0.843f, 0.73f);
    assertCrop(editor.fitAndRotateRect(params, right, 4, 3), 0.493f, 0.409f, 0.793f, 0.709f);
  }

  @Test
  void theQuarterTurnAnimationEndsOnTheTurnedCrop() {
    PipelineParams start = cropped(0.1f, 0.2f, 0.7f, 0.9f);
    start.outsideCropTool = false;
    PipelineParams end =
        editor.computeEndPipelineParamsForResetRotateAnimation(
            start, 3 * QUARTER_TURN, false, new PipelineParams());
    assertCrop(end, 0.2f, 0.3f, 0.9f, 0.9f);

    float[] factors = editor.computeSmoothFactorForResetRotateAnimation(start, end);
    PipelineParams last =
        editor.computeRotationAnimationPipelineParams(start, end, 1, factors, end);
    assertEquals(3 * QUARTER_TURN, last.rotateAngle);
    assertEquals(end.zoomScale, last.zoomScale, 1e-4);
    assertNull(editor.computeRotationAnimationPipelineParams(start, end, 1, new float[3], end));

    PipelineParams dragged = new PipelineParams();
    dragged.zoomScale = 2;
    dragged.zoomCenterY = -3;
    assertEquals(0, editor.zoomCenterForMove(dragged).zoomCenterY, 1e-6);
  }
}
