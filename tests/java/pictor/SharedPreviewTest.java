package pictor;

import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import android.graphics.Bitmap;
import android.graphics.RectF;
import com.velmor.android.apps.quillmark.nativebridge.NativeRenderer;
import com.velmor.android.apps.quillmark.renderer.PipelineParams;
import host.OffscreenSurface;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicReference;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.Test;
import samples.pictor.editor.EditorSamples;

/** The one preview of all editors, changed on the GL thread while others ask the crop tool. */
class SharedPreviewTest extends EditorTestBase {
  private static final int CHANGES = 6000;
  private static final int READERS = 3;

  private final OffscreenSurface surface = new OffscreenSurface(400, 400);
  private final NativeRenderer editor = open();

  @AfterEach
  void closeTheSurface() {
    surface.close();
  }

  private static String sides(RectF r) {
    return r.left + " " + r.top + " " + r.right + " " + r.bottom;
  }

  private void changeSurface(int change) {
    assertTrue(change % 2 == 0 ? editor.surfaceChanged(400, 120) : editor.surfaceChanged(160, 400));
  }

  // The GL thread waits for the editor whose pop image it loads, and meanwhile holds the preview
  // from no one.
  @Test
  void anotherEditorsAnalysisKeepsTheCropToolWaitingForNothing() throws Exception {
    assertTrue(editor.surfaceCreated(context) >= 2048);
    assertTrue(editor.surfaceChanged(400, 400));
    assertTrue(editor.setGPUInputImage(photo, 0, 0));
    NativeRenderer analysed = newEditor();
    Bitmap large = Bitmap.createBitmap(6000, 4000, Bitmap.Config.ARGB_8888);
    large.eraseColor(0xFF607080);
    analysed.initializeEditList(EditorSamples.listWithoutFaces(), true);
    assertTrue(analysed.initializeImage(context, large).jniInitializationSuccess);

    ExecutorService threads = Executors.newFixedThreadPool(2);
    Future<Boolean> analysis = threads.submit(() -> analysed.computeEditingData(true));
    Future<Boolean> answeredDuringTheAnalysis =
        threads.submit(
            () -> {
              // By then the GL thread waits for the analysis.
              Thread.sleep(250);
              return editor.getImageScreenRect(new PipelineParams()) != null && !analysis.isDone();
            });
    Thread.sleep(100);
    assertTrue(analysed.loadPopImageTexture());
    assertTrue(analysis.get());
    assertTrue(answeredDuringTheAnalysis.get(), "the crop tool waited for the analysis");
    threads.shutdown();
  }

  // Where the photo lies on a wide surface and on a tall one; a mix of the two is neither.
  @Test
  void theCropToolSeesOneSurfaceOrTheOtherWhileTheGlThreadChangesIt() throws Exception {
    assertTrue(editor.surfaceCreated(context) >= 2048);
    assertTrue(editor.setGPUInputImage(photo, 0, 0));
    PipelineParams params = new PipelineParams();
    changeSurface(0);
    String wide = sides(editor.getImageScreenRect(params));
    changeSurface(1);
    String tall = sides(editor.getImageScreenRect(params));
    List<String> either = List.of(wide, tall);

    ExecutorService ui = Executors.newFixedThreadPool(READERS);
    AtomicBoolean changing = new AtomicBoolean(true);
    AtomicReference<String> mixed = new AtomicReference<>();
    List<Future<?>> readers = new ArrayList<>();
    for (int i = 0; i < READERS; i++) {
      readers.add(
          ui.submit(
              () -> {
                while (changing.get() && mixed.get() == null) {
                  String seen = sides(editor.getImageScreenRect(params));
                  if (!either.contains(seen)) mixed.set(seen);
                }
              }));
    }
    for (int change = 0; change < CHANGES && mixed.get() == null; change++) changeSurface(change);
    changing.set(false);
    for (Future<?> reader : readers) reader.get();
    ui.shutdown();
    assertNull(mixed.get(), "not one of " + either);
  }
}
