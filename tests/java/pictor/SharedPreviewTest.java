package pictor;

import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.fail;

import android.graphics.Bitmap;
import android.graphics.RectF;
import com.velmor.android.apps.quillmark.nativebridge.NativeRenderer;
import com.velmor.android.apps.quillmark.renderer.PipelineParams;
import host.OffscreenSurface;
import java.lang.management.ManagementFactory;
import java.lang.management.ThreadInfo;
import java.lang.management.ThreadMXBean;
import java.lang.reflect.Field;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.Callable;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.concurrent.FutureTask;
import java.util.concurrent.TimeUnit;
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

  // The GL thread waits for the editor whose pop image it loads, as long as that editor's analysis
  // lasts, before it holds the preview, so that meanwhile every other editor's crop tool is
  // answered: the wait goes ahead while another thread holds the preview. The editor here has no
  // pop image, so the end of its wait shows in the log.
  @Test
  void theGlThreadWaitsForAnEditorBeforeItHoldsThePreview() throws Exception {
    NativeRenderer unanalysed = newEditor();
    unanalysed.initializeEditList(EditorSamples.listWithoutFaces(), true);
    assertTrue(unanalysed.initializeImage(context, photo).jniInitializationSuccess);
    assertTrue(
        whileAnotherThreadHoldsThePreview(
            "GetPopImage: invalid pop image", unanalysed::loadPopImageTexture));
  }

  /**
   * Runs the call on the GL thread while another thread holds the preview, and returns its result
   * once the log shows the line, which must come before the preview is let go.
   */
  private boolean whileAnotherThreadHoldsThePreview(String line, Callable<Boolean> call)
      throws Exception {
    assertTrue(editor.surfaceCreated(context) >= 2048);
    assertTrue(editor.surfaceChanged(400, 400));
    assertTrue(editor.setGPUInputImage(photo, 0, 0));

    // A thread holds the preview for as long as the guard of the bitmap that it hands over is held.
    Bitmap guarded = Bitmap.createBitmap(WIDTH, HEIGHT, Bitmap.Config.ARGB_8888);
    Field guardField = Bitmap.class.getDeclaredField("lockGuard");
    guardField.setAccessible(true);
    Object guard = guardField.get(guarded);
    CountDownLatch guardHeld = new CountDownLatch(1);
    CountDownLatch letGo = new CountDownLatch(1);
    Thread guardHolder =
        new Thread(
            () -> {
              synchronized (guard) {
                guardHeld.countDown();
                try {
                  letGo.await();
                } catch (InterruptedException e) {
                  Thread.currentThread().interrupt();
                }
              }
            });
    guardHolder.start();
    assertTrue(guardHeld.await(30, TimeUnit.SECONDS));
    FutureTask<Boolean> holding = new FutureTask<>(() -> editor.setGPUInputImage(guarded, 0, 0));
    Thread previewHolder = new Thread(holding);
    previewHolder.start();
    awaitBlockedOn(previewHolder, guard);

    FutureTask<Boolean> shownWhileHeld =
        new FutureTask<>(
            () -> {
              try {
                return logShowsWithin(30, line);
              } finally {
                letGo.countDown();
              }
            });
    new Thread(shownWhileHeld).start();
    boolean result = call.call();
    assertTrue(shownWhileHeld.get(), "the GL thread held the preview before: " + line);
    // The preview draws only on the thread that created its surface.
    assertFalse(holding.get());
    guardHolder.join();
    return result;
  }

  private static void awaitBlockedOn(Thread thread, Object lock) throws InterruptedException {
    ThreadMXBean threads = ManagementFactory.getThreadMXBean();
    long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(30);
    while (System.nanoTime() < deadline) {
      ThreadInfo info = threads.getThreadInfo(thread.getId());
      if (info != null
          && info.getThreadState() == Thread.State.BLOCKED
          && info.getLockInfo() != null
          && info.getLockInfo().getIdentityHashCode() == System.identityHashCode(lock)) {
        return;
      }
      Thread.sleep(1);
    }
    fail(thread.getName() + " never waited for the lock");
  }

  private boolean logShowsWithin(int seconds, String text) throws InterruptedException {
    long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(seconds);
    while (System.nanoTime() < deadline) {
      if (log.contains(text)) return true;
      Thread.sleep(1);
    }
    return false;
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
