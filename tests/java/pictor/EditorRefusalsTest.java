package pictor;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import android.graphics.Bitmap;
import com.velmor.android.apps.quillmark.nativebridge.NativeRenderer;
import com.velmor.android.apps.quillmark.renderer.PipelineParams;
import java.lang.reflect.Field;
import java.util.concurrent.CompletableFuture;
import java.util.function.Consumer;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import org.junit.jupiter.params.provider.ValueSource;
import samples.pictor.editor.EditorSamples;
import support.HostLog;
import support.ResidentMemory;
import support.Wire;

/** Calls that the editor cannot serve fail with a log line, and keep what the caller stored. */
class EditorRefusalsTest extends EditorTestBase {
  private static long processorHandle(NativeRenderer editor) throws ReflectiveOperationException {
    Field handle = NativeRenderer.class.getDeclaredField("editProcessorHandle");
    handle.setAccessible(true);
    return handle.getLong(editor);
  }

  /** A photo large enough that its computation takes a while. */
  private static Bitmap largePhoto() {
    Bitmap bitmap = Bitmap.createBitmap(1600, 1200, Bitmap.Config.ARGB_8888);
    for (int y = 0; y < bitmap.getHeight(); y++) {
      for (int x = 0; x < bitmap.getWidth(); x++) {
        bitmap.setPixel(x, y, 0xFF000000 | (x / 7) << 16 | (y / 5) << 8 | (x * y / 31) % 256);
      }
    }
    return bitmap;
  }

  /**
   * Waits until the thread is inside the native call, or has ended: a thread that is still on its
   * way to the call shows other frames on top.
   */
  private static void awaitInNativeCall(Thread thread, String method) {
    while (thread.isAlive()) {
      StackTraceElement[] frames = thread.getStackTrace();
      if (frames.length > 0
          && frames[0].isNativeMethod()
          && frames[0].getMethodName().equals(method)) {
        return;
      }
      Thread.onSpinWait();
    }
  }

  // A round decides once its editor was disposed of while the computation ran, which must then
  // have stopped at its next step. Where the computation ended first, or had not yet reached the
  // editor (and was refused), the round tells nothing and another is made.
  @ParameterizedTest(name = "cancelled first: {0}")
  @ValueSource(booleans = {false, true})
  void disposingDuringTheComputationWaitsForIt(boolean cancelFirst) throws Exception {
    Bitmap large = largePhoto();
    boolean cancelledWhileRunning = false;
    for (int round = 0; round < 20 && !cancelledWhileRunning; round++) {
      NativeRenderer editor = newEditor();
      editor.initializeImage(context, large);
      HostLog roundLog = new HostLog();
      CompletableFuture<Boolean> computed = new CompletableFuture<>();
      Thread computing = new Thread(() -> computed.complete(editor.computeEditingData(true)));
      computing.start();
      awaitInNativeCall(computing, "computeEditingData");
      if (cancelFirst) {
        editor.cancelComputeEditingData();
      }
      editor.dispose();
      assertEquals(0, processorHandle(editor));
      cancelledWhileRunning =
          !computed.get() && roundLog.contains("ComputeEditingData: cancelled before");
      computing.join();
    }
    assertTrue(cancelledWhileRunning, "no computation was stopped by its editor's disposal");
  }

  @Test
  void aSecondAllocationReplacesTheProcessorWithoutLeakingTheFirst() {
    NativeRenderer editor = open();
    PipelineParams params = new PipelineParams();
    params.lightStrength = 0.4f;
    editor.setPipelineParams(params);
    editor.allocate();
    assertEquals(0, editor.getPipelineParams().lightStrength);

    long growth =
        ResidentMemory.growthOver(
            300,
            () -> {
              editor.allocate();
              assertTrue(editor.initializeImage(context, photo).jniInitializationSuccess);
            });
    // Each processor of this photo holds about 250 kB: a leak would be over 60 MB.
    assertTrue(growth < 20_000, growth + " kB more are resident");
  }

  // A render that cannot begin leaves the photo, for the render that the analysis makes possible.
  @Test
  void finalizingBeforeTheAnalysisKeepsThePhoto() {
    NativeRenderer editor = newEditor();
    editor.initializeEditList(EditorSamples.listWithoutFaces(), true);
    assertTrue(editor.initializeImage(context, photo).jniInitializationSuccess);
    PipelineParams params = new PipelineParams();
    params.cropRight = 0.5f;
    assertNull(editor.computeResultImage(params, true));
    assertTrue(log.contains("RunPipeline: invalid pop image"));

    assertTrue(editor.computeEditingData(true));
    Bitmap kept = editor.computeResultImage(params, false);
    assertTrue(kept.sameAs(editor.computeResultImage(params, true)));
  }

  @ParameterizedTest
  @ValueSource(ints = {20_000, 801, 0, -5})
  void looksOfAnUnreasonableSizeAreRefusedBeforeAnyIsMade(int size) {
    NativeRenderer editor = open();
    long before = ResidentMemory.kilobytes();
    assertNull(editor.getLooks(size));
    assertTrue(ResidentMemory.kilobytes() - before < 4_000);
    assertTrue(log.contains("getLooks: thumbnails of " + size + " pixels a side are not made"));
    assertEquals(15, editor.getLooks(16).length);
  }

  static Stream<Arguments> valuesThatNoEditMayHold() {
    return Stream.of(
        Arguments.of("straightenAngle is not a finite number", set(p -> p.straightenAngle = Float.NaN)),
        Arguments.of("colorStrength is not a finite number", set(p -> p.colorStrength = Float.NaN)),
        Arguments.of(
            "lightStrength is not a finite number",
            set(p -> p.lightStrength = Float.POSITIVE_INFINITY)),
        Arguments.of("zoomScale is not a finite number", set(p -> p.zoomScale = Float.NaN)),
        Arguments.of("exposure is not a finite number", set(p -> p.exposure = Float.NaN)),
        Arguments.of("is inverted", set(p -> p.cropLeft = 0.7f)),
        Arguments.of("is inverted", set(p -> p.cropBottom = 0)),
        Arguments.of(
            "shows nothing of the photo",
            set(
                p -> {
                  p.cropLeft = 1.1f;
                  p.cropRight = 1.5f;
                })),
        Arguments.of(
            "shows nothing of the photo",
            set(
                p -> {
                  p.cropTop = -0.8f;
                  p.cropBottom = -0.2f;
                })),
        Arguments.of("is more than an eighth of a turn", set(p -> p.straightenAngle = -0.9f)),
        Arguments.of(
            "lightStrength 1.5 lies outside -1 to 1", set(p -> p.lightStrength = 1.5f)),
        Arguments.of("popStrength -0.2 lies outside 0 to 1", set(p -> p.popStrength = -0.2f)),
        Arguments.of(
            "vignetteStrength 0.3 lies outside -1 to 0", set(p -> p.vignetteStrength = 0.3f)),
        Arguments.of(
            "vignetteCenterY 1.2 lies outside 0 to 1", set(p -> p.vignetteCenterY = 1.2f)),
        Arguments.of("lookIntensity 2 lies outside 0 to 1", set(p -> p.lookIntensity = 2)),
        Arguments.of("-3 is no look", set(p -> p.look = -3)),
        Arguments.of("look 15 does not exist", set(p -> p.look = 15)),
        Arguments.of("look 1000000 does not exist", set(p -> p.look = 1000000)),
        Arguments.of("2147483647 is no look", set(p -> p.look = Integer.MAX_VALUE)));
  }

  private static Consumer<PipelineParams> set(Consumer<PipelineParams> change) {
    return change;
  }

  @ParameterizedTest(name = "{0}")
  @MethodSource("valuesThatNoEditMayHold")
  void valuesThatNoEditMayHoldAreRefusedAndTheEditsKept(
      String reason, Consumer<PipelineParams> change) {
    NativeRenderer editor = open();
    PipelineParams edits = new PipelineParams();
    edits.straightenAngle = 0.1f;
    edits.colorStrength = 0.3f;
    edits.cropLeft = 0.2f;
    edits.cropRight = 0.6f;
    assertTrue(editor.setPipelineParams(edits));

    PipelineParams bad = editor.getPipelineParams();
    change.accept(bad);
    assertFalse(editor.setPipelineParams(bad));
    assertTrue(log.contains("setPipelineParams: "), reason);
    assertTrue(log.lines().stream().anyMatch(line -> line.contains(reason)));
    assertNull(editor.computeResultImage(bad, false));
    assertTrue(log.contains("computeResultImage: "));

    // The edits survive saving and reopening.
    PipelineParams reopened = open(editor.getEditListBytes()).getPipelineParams();
    assertEquals(0.1f, reopened.straightenAngle, 1e-6);
    assertEquals(0.3f, reopened.colorStrength, 1e-6);
    assertEquals(0.6f, reopened.cropRight, 1e-4);
  }

  @Test
  void anEditorWithoutAProcessorAnswersNullAndKeepsTheList() {
    NativeRenderer editor = new NativeRenderer();
    editor.initializeEditList(listWithLook(9), true);
    assertNull(editor.initializeImage(context, photo));
    editor.allocate();
    try {
      assertTrue(editor.initializeImage(context, photo).setEditListSuccess);
      assertEquals(9, editor.getPipelineParams().look);
    } finally {
      editor.dispose();
    }
    assertNull(editor.initializeImage(context, photo));
    assertTrue(log.contains("initialize: invalid edit processor handle."));
  }

  @Test
  void aStoredCropThatReachesPastTheFrameCanStillBeEdited() {
    // A list that straightens by 10 degrees and keeps the whole photo, more than its frame.
    Wire straighten = Wire.of(new byte[] {0x0D, 0, 0, 0x20, 0x41});
    Wire entry = new Wire().add(43123456, straighten);
    NativeRenderer editor = open(Wire.of(EditorSamples.listWithoutFaces()).add(1, entry).toBytes());
    PipelineParams params = editor.getPipelineParams();
    assertTrue(params.cropLeft < 0);
    params.colorStrength = 0.2f;
    assertTrue(editor.setPipelineParams(params));
    assertNotNull(editor.computeResultImage(params, false));
  }

  @Test
  void aStoredLookThatDoesNotExistRefusesTheList() {
    for (int look : new int[] {15, 1000000}) {
      NativeRenderer editor = newEditor();
      editor.initializeEditList(listWithLook(look), true);
      assertFalse(editor.initializeImage(context, photo).setEditListSuccess, "look " + look);
      assertTrue(log.contains("SetEditList: look " + look + " does not exist."));
    }
    // The last look opens.
    assertEquals(14, open(listWithLook(14)).getPipelineParams().look);
  }

  private static byte[] listWithLook(int look) {
    Wire entry = new Wire().add(72751461, new Wire().add(1, look));
    return Wire.of(EditorSamples.listWithoutFaces()).add(1, entry).toBytes();
  }

  @Test
  void estimatesRefuseValuesThatAreNotNumbers() {
    NativeRenderer editor = open();
    PipelineParams bad = new PipelineParams();
    bad.vignetteCenterX = Float.NaN;
    assertNull(editor.getAdjustmentsAutoParams(bad));
    assertNull(editor.getCropAndRotateAutoParams(bad));
    assertTrue(log.contains("getAdjustmentsAutoParams: vignetteCenterX is not a finite number."));
    assertNull(editor.getAdvancedParams(Float.NaN, 0));
    assertTrue(log.contains("getAdvancedParams: an argument is not a finite number."));
    assertNotNull(editor.getAdvancedParams(0.2f, 0));
  }
}
