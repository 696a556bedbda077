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
import com.velmor.android.libraries.morvane.stabilizeimages.StabilizeImages;
import com.velmor.kelvra.curation.android.common.animation.NativeGif;
import java.lang.ref.WeakReference;
import java.lang.reflect.Field;
import java.nio.ByteBuffer;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import org.junit.jupiter.api.Test;
import samples.pictor.editor.EditorSamples;

/**
 * Locks that natives take on one bitmap from several threads at once, twice within one call, and on
 * the way out of a call that fails: each is released, and the last release lets the pixels of a
 * recycled bitmap go.
 */
class BitmapLockBalanceTest {
  static {
    System.loadLibrary("pictor");
  }

  @Test
  void locksFromSeveralThreadsAtOnceAreAllReleasedThoughTheBitmapIsRecycled() throws Exception {
    for (int round = 0; round < 4; round++) {
      Bitmap bitmap = Bitmap.createBitmap(1500, 1500, Bitmap.Config.ARGB_8888);
      bitmap.eraseColor(0xFF336699);
      CountDownLatch start = new CountDownLatch(1);
      List<Thread> readers = new ArrayList<>();
      List<byte[]> files = new ArrayList<>();
      for (int i = 0; i < 4; i++) {
        Thread reader =
            new Thread(
                () -> {
                  try {
                    start.await();
                  } catch (InterruptedException e) {
                    return;
                  }
                  byte[] file = BitmapUtil.nativeCompress(bitmap, 80);
                  synchronized (files) {
                    if (file != null) files.add(file);
                  }
                });
        reader.start();
        readers.add(reader);
      }
      start.countDown();
      while (!bitmap.isLocked() && readers.stream().anyMatch(Thread::isAlive)) Thread.onSpinWait();
      bitmap.recycle();
      for (Thread reader : readers) reader.join();
      assertFalse(bitmap.isLocked());
      assertNull(heldPixels(bitmap));
      // A reader that locked before the recycling wrote a whole file.
      for (byte[] file : files) assertTrue(file.length > 1000);
    }
  }

  @Test
  void aNativeOnAnotherThreadLocksABitmapWhoseMonitorTheApplicationHolds() throws Exception {
    Bitmap bitmap = Bitmap.createBitmap(200, 200, Bitmap.Config.ARGB_8888);
    bitmap.eraseColor(0xFF204060);
    byte[][] file = new byte[1][];
    Thread worker = new Thread(() -> file[0] = BitmapUtil.nativeCompress(bitmap, 90));
    synchronized (bitmap) {
      worker.start();
      // As an application waits for its worker: a native that needed this monitor would never end.
      worker.join();
    }
    assertNotNull(file[0]);
    assertFalse(bitmap.isLocked());
  }

  @Test
  void oneBitmapLockedTwiceInOneCallIsReleasedTwice() throws Exception {
    Bitmap photo = Bitmap.createBitmap(320, 240, Bitmap.Config.ARGB_8888);
    photo.eraseColor(0xFF808040);
    AssetManager assets = new AssetManager(EditorSamples.ASSETS);
    assertNotNull(
        MixNativeCore.createCollage(null, new Bitmap[] {photo, photo}, assets, 2, 400, 300));
    assertFalse(photo.isLocked());

    StabilizeImages stabilizer = new StabilizeImages();
    try {
      List<Bitmap> frames = Burst.shaky(320, 240, 3, 5);
      for (Bitmap frame : frames) assertEquals(1, stabilizer.addImage(frame));
      assertTrue(stabilizer.stabilize());
      Bitmap same = frames.get(stabilizer.getSelectedIndices()[0]);
      // The input as its own output: whatever the call does with it, both locks are released.
      stabilizer.getOutput(stabilizer.getSelectedIndices()[0], same, same);
      assertFalse(same.isLocked());
      assertNull(heldPixels(same));
    } finally {
      stabilizer.nativeDestroy();
    }
  }

  @Test
  void aCallThatFailsAfterLockingReleasesTheLock() throws Exception {
    Bitmap photo = Bitmap.createBitmap(64, 48, Bitmap.Config.ARGB_8888);
    Bitmap recycled = Bitmap.createBitmap(64, 48, Bitmap.Config.ARGB_8888);
    recycled.recycle();
    AssetManager assets = new AssetManager(EditorSamples.ASSETS);
    // The first picture is locked and read before the second is refused; the collage is made
    // without it.
    assertNotNull(
        MixNativeCore.createCollage(null, new Bitmap[] {photo, recycled}, assets, 2, 400, 300));
    assertNull(BitmapUtil.nativeCompress(recycled, 90));
    assertEquals(0, NativeGif.encodeImage(recycled, 0, 1, 10, 0, false, false, 0).length);
    for (Bitmap bitmap : List.of(photo, recycled)) {
      assertFalse(bitmap.isLocked());
      assertNull(heldPixels(bitmap));
    }
  }

  @Test
  void theLastUnlockLetsTheRecycledPixelsBeCollected() throws Exception {
    Bitmap bitmap = Bitmap.createBitmap(800, 800, Bitmap.Config.ARGB_8888);
    WeakReference<ByteBuffer> pixels = new WeakReference<>(pixelsOf(bitmap));
    Thread rival =
        new Thread(
            () -> {
              while (!bitmap.isLocked()) Thread.onSpinWait();
              bitmap.recycle();
            });
    rival.start();
    // Enough calls that one of them is still running when the rival recycles.
    while (rival.isAlive()) BitmapUtil.nativeCompress(bitmap, 90);
    rival.join();
    // Pixels that a native still held would never be collected.
    while (pixels.get() != null) {
      System.gc();
      Thread.sleep(10);
    }
  }

  @Test
  void framesRecycledOnceAddedLeaveTheStabilisedBurstAsItWas() throws Exception {
    for (boolean streaming : new boolean[] {false, true}) {
      List<Bitmap> kept = stabilised(streaming, false);
      List<Bitmap> recycled = stabilised(streaming, true);
      assertEquals(kept.size(), recycled.size());
      for (int i = 0; i < kept.size(); i++) {
        assertTrue(kept.get(i).sameAs(recycled.get(i)), "frame " + i + ", streaming " + streaming);
      }
    }
  }

  /** The outputs of a burst whose frames the application may recycle as soon as each is added. */
  private static List<Bitmap> stabilised(boolean streaming, boolean recycle) {
    StabilizeImages stabilizer = new StabilizeImages();
    try {
      stabilizer.setStreamingMode(streaming);
      for (Bitmap frame : Burst.shaky(320, 240, 4, 7)) {
        assertEquals(1, stabilizer.addImage(frame));
        if (recycle) {
          frame.recycle();
          overwriteFreedMemory();
        }
      }
      assertTrue(stabilizer.stabilize());
      List<Bitmap> inputs = Burst.shaky(320, 240, 4, 7);
      List<Bitmap> outputs = new ArrayList<>();
      for (int index : stabilizer.getSelectedIndices()) {
        Bitmap output =
            Bitmap.createBitmap(
                stabilizer.getOutputWidth(), stabilizer.getOutputHeight(), Bitmap.Config.ARGB_8888);
        assertTrue(stabilizer.getOutput(index, streaming ? inputs.get(index) : null, output));
        outputs.add(output);
      }
      return outputs;
    } finally {
      stabilizer.nativeDestroy();
    }
  }

  private static void overwriteFreedMemory() {
    System.gc();
    ByteBuffer reuse = ByteBuffer.allocateDirect(320 * 240 * 4);
    for (int at = 0; at < reuse.capacity(); at++) reuse.put(at, (byte) 0x5A);
  }

  private static Object heldPixels(Bitmap bitmap) throws Exception {
    return field("lockedPixels").get(bitmap);
  }

  private static ByteBuffer pixelsOf(Bitmap bitmap) throws Exception {
    return (ByteBuffer) field("pixels").get(bitmap);
  }

  private static Field field(String name) throws Exception {
    Field field = Bitmap.class.getDeclaredField(name);
    field.setAccessible(true);
    return field;
  }
}
