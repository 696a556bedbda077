package pictor;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import android.content.res.AssetManager;
import android.graphics.Bitmap;
import com.velmor.android.apps.kelvra.bitmaputil.BitmapUtil;
import com.velmor.android.apps.kelvra.collage.MixNativeCore;
import com.velmor.android.apps.quillmark.nativebridge.NativeRenderer;
import com.velmor.android.libraries.morvane.stabilizeimages.StabilizeImages;
import com.velmor.kelvra.curation.android.common.animation.NativeGif;
import host.OffscreenSurface;
import java.awt.image.BufferedImage;
import java.io.ByteArrayInputStream;
import java.lang.ref.WeakReference;
import java.lang.reflect.Field;
import java.nio.ByteBuffer;
import java.util.List;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicReference;
import java.util.function.Consumer;
import javax.imageio.ImageIO;
import org.junit.jupiter.api.Test;
import samples.pictor.editor.EditorSamples;

/**
 * An application that recycles a bitmap while a native reads or writes it, and then collects and
 * allocates: the native keeps the pixels it locked until it unlocks them, as on the platform.
 */
class RecycledWhileReadTest extends EditorTestBase {
  static {
    System.loadLibrary("pictor");
  }

  /** As large as a photo, so that a native reads it for a while. */
  private static final int SIDE = 3000;

  private static final int ROUNDS = 3;

  /** The native reading the bitmap has returned, so the rival stops waiting for its lock. */
  private final AtomicBoolean returned = new AtomicBoolean();

  @Test
  void aBitmapRecycledWhileCompressedKeepsItsPixelsUntilUnlocked() throws Exception {
    Bitmap bitmap = gradient(SIDE, SIDE);
    WeakReference<ByteBuffer> pixels = new WeakReference<>(pixelsOf(bitmap));
    AtomicReference<byte[]> file = new AtomicReference<>();
    Thread compressing =
        new Thread(
            () -> {
              file.set(BitmapUtil.nativeCompress(bitmap, 90));
              returned.set(true);
            });
    compressing.start();
    assertTrue(awaitLock(bitmap), "the bitmap was never locked");
    bitmap.recycle();
    churn();
    // Read in this order: a lock that is still held now was held throughout the collection.
    boolean kept = pixels.get() != null;
    boolean stillLocked = bitmap.isLocked();
    assertTrue(kept || !stillLocked, "the pixels of a locked bitmap were collected");
    compressing.join();

    // The file shows the pixels as they were, not memory that was freed and reused.
    BufferedImage decoded = ImageIO.read(new ByteArrayInputStream(file.get()));
    assertEquals(SIDE, decoded.getWidth());
    for (int at : new int[] {8, SIDE / 2, SIDE - 8}) {
      int expected = colourAt(at, SIDE - 1 - at, SIDE);
      for (int shift = 0; shift < 24; shift += 8) {
        assertEquals(expected >> shift & 255, decoded.getRGB(at, SIDE - 1 - at) >> shift & 255, 6);
      }
    }
    // Unlocked, the pixels go, and a recycled bitmap cannot be locked again.
    assertFalse(bitmap.isLocked());
    for (int i = 0; i < 20 && pixels.get() != null; i++) churn();
    assertNull(pixels.get(), "the pixels outlived the last unlock");
    assertNull(BitmapUtil.nativeCompress(bitmap, 90));
  }

  @Test
  void everyNativeThatReadsABitmapSurvivesItsRecycling() throws Exception {
    NativeRenderer editor = newEditor();
    StabilizeImages stabilizer = new StabilizeImages();
    AssetManager assets = new AssetManager(EditorSamples.ASSETS);
    Bitmap companion = gradient(400, 300);
    // Each either serves the call or refuses the bitmap as recycled.
    List<Consumer<Bitmap>> readers =
        List.of(
            bitmap -> BitmapUtil.nativeCompress(bitmap, 90),
            bitmap -> NativeGif.encodeImage(bitmap, 0, 1, 10, 0, false, false, 0),
            bitmap ->
                MixNativeCore.createCollage(
                    null, new Bitmap[] {companion, bitmap}, assets, 2, 800, 600),
            bitmap -> editor.initializeImage(context, bitmap),
            bitmap -> {
              stabilizer.clearImages();
              stabilizer.addImage(bitmap);
            });
    try {
      for (Consumer<Bitmap> reader : readers) {
        for (int round = 0; round < ROUNDS; round++) {
          Bitmap bitmap = gradient(SIDE, SIDE);
          raceRecycling(bitmap, reader);
          assertFalse(bitmap.isLocked());
        }
      }
    } finally {
      stabilizer.nativeDestroy();
    }
  }

  @Test
  void aPreviewUploadOfARecycledBitmapReadsPixelsStillHeld() throws Exception {
    NativeRenderer editor = open();
    try (OffscreenSurface surface = new OffscreenSurface(WIDTH, HEIGHT)) {
      assertTrue(editor.surfaceCreated(context) >= SIDE);
      assertTrue(editor.surfaceChanged(WIDTH, HEIGHT));
      for (int round = 0; round < ROUNDS; round++) {
        Bitmap bitmap = gradient(SIDE, SIDE);
        raceRecycling(bitmap, input -> editor.setGPUInputImage(input, 0, 0));
        assertFalse(bitmap.isLocked());
      }
    }
  }

  @Test
  void aStabilisedFrameWrittenIntoARecycledBitmapWritesIntoPixelsStillHeld() throws Exception {
    StabilizeImages stabilizer = new StabilizeImages();
    try {
      List<Bitmap> frames = Burst.shaky(1600, 1200, 4, 11);
      for (Bitmap frame : frames) assertEquals(1, stabilizer.addImage(frame));
      assertTrue(stabilizer.stabilize());
      int[] selected = stabilizer.getSelectedIndices();
      for (int round = 0; round < ROUNDS; round++) {
        Bitmap output =
            Bitmap.createBitmap(
                stabilizer.getOutputWidth(), stabilizer.getOutputHeight(), Bitmap.Config.ARGB_8888);
        int index = selected[round % selected.length];
        raceRecycling(output, bitmap -> stabilizer.getOutput(index, frames.get(index), bitmap));
        assertFalse(output.isLocked());
      }
    } finally {
      stabilizer.nativeDestroy();
    }
  }

  /**
   * Runs the native on this thread while a rival recycles the bitmap as soon as the native has
   * locked it, collects and allocates.
   */
  private void raceRecycling(Bitmap bitmap, Consumer<Bitmap> reader) throws Exception {
    returned.set(false);
    Thread rival =
        new Thread(
            () -> {
              awaitLock(bitmap);
              bitmap.recycle();
              churn();
            });
    rival.start();
    try {
      reader.accept(bitmap);
    } finally {
      returned.set(true);
      rival.join();
    }
  }

  /** Whether a native locked the bitmap before the native under test returned. */
  private boolean awaitLock(Bitmap bitmap) {
    while (!bitmap.isLocked()) {
      if (returned.get()) return false;
      Thread.onSpinWait();
    }
    return true;
  }

  /** Collects, and allocates what freed pixels would be reused for. */
  private static void churn() {
    for (int i = 0; i < 3; i++) {
      System.gc();
      ByteBuffer reuse = ByteBuffer.allocateDirect(SIDE * SIDE * 4);
      for (int at = 0; at < reuse.capacity(); at += 4096) reuse.put(at, (byte) 0x5A);
      assertNotNull(new byte[1 << 24]);
    }
  }

  private static ByteBuffer pixelsOf(Bitmap bitmap) throws Exception {
    Field field = Bitmap.class.getDeclaredField("pixels");
    field.setAccessible(true);
    return (ByteBuffer) field.get(bitmap);
  }

  private static int colourAt(int x, int y, int side) {
    return 0xFF000000 | (x * 255 / side) << 16 | (y * 255 / side) << 8 | 0x60;
  }

  private static Bitmap gradient(int width, int height) {
    Bitmap bitmap = Bitmap.createBitmap(width, height, Bitmap.Config.ARGB_8888);
    for (int y = 0; y < height; y++) {
      for (int x = 0; x < width; x++) bitmap.setPixel(x, y, colourAt(x, y, Math.max(width, height)));
    }
    return bitmap;
  }
}
