package pictor.small_heap;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import android.content.Context;
import android.graphics.Bitmap;
import com.velmor.android.apps.quillmark.nativebridge.NativeRenderer;
import com.velmor.android.apps.quillmark.renderer.PipelineParams;
import host.OffscreenSurface;
import java.nio.ByteBuffer;
import java.util.ArrayList;
import java.util.List;
import java.util.function.Supplier;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.Test;
import samples.pictor.editor.EditorSamples;
import support.HostLog;

/**
 * With a small heap, as on a device with little memory: a bitmap that cannot be made gives null,
 * with no exception left behind and an error line that says so, and once the application has freed
 * memory the same call succeeds.
 */
class LowMemoryTest {
  private static final int WIDTH = 1200;
  private static final int HEIGHT = 900;

  private final Context context = EditorSamples.context(EditorSamples.ASSETS);
  private final NativeRenderer editor = new NativeRenderer();
  private final HostLog log = new HostLog();

  LowMemoryTest() {
    Bitmap photo = Bitmap.createBitmap(WIDTH, HEIGHT, Bitmap.Config.ARGB_8888);
    photo.eraseColor(0xFF3070A0);
    editor.allocate();
    editor.initializeEditList(EditorSamples.listWithoutFaces(), true);
    assertTrue(editor.initializeImage(context, photo).jniInitializationSuccess);
    assertTrue(editor.computeEditingData(true));
  }

  @AfterEach
  void dispose() {
    editor.dispose();
  }

  /**
   * Takes the memory where bitmaps keep their pixels until not even 4 kB are left, and returns
   * it. The memory is freed once nothing refers to the list.
   */
  private static List<ByteBuffer> takeBitmapMemory() {
    List<ByteBuffer> taken = new ArrayList<>();
    for (int chunk = 1 << 20; chunk >= 1 << 12; chunk >>= 4) {
      try {
        while (true) taken.add(ByteBuffer.allocateDirect(chunk));
      } catch (OutOfMemoryError full) {
        // Smaller chunks may still fit.
      }
    }
    return taken;
  }

  /** The call's result once memory has been freed, after it gave null while memory was short. */
  private static <T> T afterFreeingMemory(Supplier<T> call) {
    List<ByteBuffer> taken = takeBitmapMemory();
    assertNull(call.get());
    taken.clear();
    return call.get();
  }

  @Test
  void aRenderWithoutRoomForItsBitmapGivesNullAndKeepsThePhotoForAnotherTry() {
    PipelineParams params = new PipelineParams();
    params.cropRight = 0.5f;
    Bitmap kept = afterFreeingMemory(() -> editor.computeResultImage(params, false));
    Bitmap finalized = afterFreeingMemory(() -> editor.computeResultImage(params, true));
    assertEquals(List.of(600, HEIGHT), List.of(finalized.getWidth(), finalized.getHeight()));
    assertTrue(kept.sameAs(finalized));
    // Finalizing used up the photo once it had been rendered.
    assertNull(editor.computeResultImage(params, false));
    assertTrue(log.contains("computeResultImage: no bitmap of 600 x 900 could be made."));
    assertTrue(
        log.contains(
            "computeResultImage: no bitmap of 600 x 900 could be made; the photo is kept for"
                + " another try."));
  }

  @Test
  void looksAndScreenShotsWithoutRoomForTheirBitmapsGiveNullAndCanBeAskedForAgain() {
    assertEquals(15, afterFreeingMemory(() -> editor.getLooks(400)).length);
    assertTrue(log.contains("getLooks: no bitmap of 400 x 400 could be made."));
    try (OffscreenSurface surface = new OffscreenSurface(320, 240)) {
      assertTrue(editor.surfaceCreated(context) > 0);
      assertTrue(editor.surfaceChanged(320, 240));
      assertTrue(editor.setGPUInputImage(Bitmap.createBitmap(64, 48, Bitmap.Config.ARGB_8888), 0, 0));
      assertTrue(editor.drawFrame());
      assertEquals(320, afterFreeingMemory(editor::getScreenShot).getWidth());
    }
    assertTrue(log.contains("getScreenShot: no bitmap of 320 x 240 could be made."));
  }
}
