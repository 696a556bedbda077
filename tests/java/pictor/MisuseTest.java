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
import com.velmor.android.apps.quillmark.renderer.PipelineParams;
import com.velmor.android.libraries.morvane.stabilizeimages.StabilizeImages;
import com.velmor.kelvra.curation.android.common.animation.NativeGif;
import java.awt.image.BufferedImage;
import java.io.ByteArrayInputStream;
import host.OffscreenSurface;
import java.lang.reflect.Field;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.Arrays;
import java.util.List;
import java.util.Map;
import java.util.concurrent.CyclicBarrier;
import java.util.function.Predicate;
import java.util.stream.Stream;
import javax.imageio.ImageIO;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.MethodSource;
import samples.pictor.editor.EditorSamples;
import support.HostLog;

/** What an application may do wrong to the picture natives, each refused with a log line. */
class MisuseTest extends EditorTestBase {
  static {
    System.loadLibrary("pictor");
  }

  private static final String NOT_LIVE = "which names no live native object of its kind";

  private static Field field(Class<?> type, String name) throws NoSuchFieldException {
    Field field = type.getDeclaredField(name);
    field.setAccessible(true);
    return field;
  }

  private static Bitmap recycled() {
    Bitmap bitmap = Bitmap.createBitmap(WIDTH, HEIGHT, Bitmap.Config.ARGB_8888);
    bitmap.recycle();
    return bitmap;
  }

  private static Map.Entry<String, Predicate<Bitmap>> refusal(
      String text, Predicate<Bitmap> refuses) {
    return Map.entry(text, refuses);
  }

  private static Bitmap frame() {
    return Burst.shaky(WIDTH, HEIGHT, 1, 3).get(0);
  }

  @Test
  void twoThreadsDisposingOneEditorFreeItOnce() throws Exception {
    CyclicBarrier start = new CyclicBarrier(2);
    for (int round = 0; round < 300; round++) {
      NativeRenderer editor = new NativeRenderer();
      editor.allocate();
      Thread rival =
          new Thread(
              () -> {
                await(start);
                editor.dispose();
              });
      rival.start();
      await(start);
      editor.dispose();
      rival.join();
      assertNull(editor.getPipelineParams());
    }
  }

  @Test
  void everyReaderOfABitmapRefusesARecycledOne() throws Exception {
    NativeRenderer editor = open();
    StabilizeImages stabilizer = new StabilizeImages();
    AssetManager assets = new AssetManager(EditorSamples.ASSETS);
    try {
      // Each reader says in its own words why it refuses the bitmap.
      List<Map.Entry<String, Predicate<Bitmap>>> refusals =
          List.of(
              refusal(
                  "InitFromDimensions failed",
                  bitmap -> NativeGif.encodeImage(bitmap, 0, 1, 0, 0, false, false, 0).length == 0),
              refusal(
                  "AndroidBitmap call failed",
                  bitmap -> BitmapUtil.nativeCompress(bitmap, 90) == null),
              refusal(
                  "Trying to call addImage with an image that is not RGBA.",
                  bitmap -> stabilizer.addImage(bitmap) == -1),
              // The collage is made without it.
              refusal(
                  "Failed to load Bitmap 1; its cell stays empty.",
                  bitmap ->
                      MixNativeCore.createCollage(
                              null, new Bitmap[] {photo, bitmap}, assets, 2, 400, 200)
                          != null),
              refusal(
                  "initialize: the bitmap cannot be read.",
                  bitmap -> !editor.initializeImage(context, bitmap).jniInitializationSuccess));
      for (Map.Entry<String, Predicate<Bitmap>> refusal : refusals) {
        HostLog before = new HostLog();
        assertTrue(refusal.getValue().test(recycled()), refusal.getKey());
        assertTrue(before.contains(refusal.getKey()), before.lines().toString());
        // The view of the bitmap leaves the telling to its reader.
        assertFalse(before.contains("lockPixels"), before.lines().toString());
      }
      // The photo that the editor had is still there, and the burst can still start.
      assertTrue(photo.sameAs(editor.computeResultImage(new PipelineParams(), false)));
      assertEquals(1, stabilizer.addImage(frame()));
      assertTrue(stabilizer.stabilize());
      assertFalse(stabilizer.getOutput(0, frame(), recycled()));
    } finally {
      stabilizer.nativeDestroy();
    }
  }

  /** A bitmap whose sides read 0, as a broken platform or a forged object may give. */
  private static Bitmap forged(int width, int height) throws ReflectiveOperationException {
    Bitmap bitmap = Bitmap.createBitmap(WIDTH, HEIGHT, Bitmap.Config.ARGB_8888);
    field(Bitmap.class, "width").setInt(bitmap, width);
    field(Bitmap.class, "height").setInt(bitmap, height);
    field(Bitmap.class, "rowBytes").setInt(bitmap, 4 * width);
    return bitmap;
  }

  @ParameterizedTest
  @CsvSource({"0, 0", "0, 120", "160, 0"})
  void everyReaderOfABitmapRefusesAnEmptyOne(int width, int height) throws Exception {
    NativeRenderer editor = open();
    StabilizeImages stabilizer = new StabilizeImages();
    AssetManager assets = new AssetManager(EditorSamples.ASSETS);
    Bitmap empty = forged(width, height);
    Bitmap output = Bitmap.createBitmap(WIDTH, HEIGHT, Bitmap.Config.ARGB_8888);
    try (OffscreenSurface surface = new OffscreenSurface(WIDTH, HEIGHT)) {
      assertTrue(editor.surfaceCreated(context) > 0);
      assertTrue(editor.surfaceChanged(WIDTH, HEIGHT));
      List<Bitmap> frames = Burst.shaky(WIDTH, HEIGHT, 3, 6);
      for (Bitmap frame : frames) assertEquals(1, stabilizer.addImage(frame));
      assertTrue(stabilizer.stabilize());
      List<Predicate<Bitmap>> refusals =
          List.of(
              bitmap -> stabilizer.addImage(bitmap) == -1,
              bitmap -> !stabilizer.getOutput(0, bitmap, output),
              bitmap -> !stabilizer.getOutput(0, frames.get(0), bitmap),
              bitmap -> NativeGif.encodeImage(bitmap, 0, 1, 0, 0, false, false, 0).length == 0,
              bitmap -> BitmapUtil.nativeCompress(bitmap, 90).length == 0,
              bitmap ->
                  MixNativeCore.createCollage(
                          null, new Bitmap[] {photo, bitmap}, assets, 2, 400, 200)
                      != null,
              bitmap -> !editor.initializeImage(context, bitmap).jniInitializationSuccess,
              bitmap -> !editor.setGPUInputImage(bitmap, 0, 0));
      for (int i = 0; i < refusals.size(); i++) {
        HostLog before = new HostLog();
        assertTrue(refusals.get(i).test(empty), "reader " + i);
        assertTrue(before.lines().stream().anyMatch(line -> line.startsWith("E/")), "reader " + i);
      }
    } finally {
      stabilizer.nativeDestroy();
    }
  }

  /** Each native of the editor that takes an object, with every argument null or zero. */
  static Stream<String> everyObjectThatTheEditorTakesMayBeNull() {
    return Arrays.stream(NativeRenderer.class.getDeclaredMethods())
        .filter(method -> Modifier.isNative(method.getModifiers()))
        .filter(method -> !Arrays.stream(method.getParameterTypes()).allMatch(Class::isPrimitive))
        .map(Method::getName)
        // No edit list is a list of its own: the photo's first opening.
        .filter(name -> !name.equals("initializeEditList"))
        .sorted();
  }

  private static Object zeroOf(Class<?> type) {
    if (type == float.class) return 0f;
    if (type == int.class) return 0;
    return type == boolean.class ? false : null;
  }

  @ParameterizedTest(name = "{0}")
  @MethodSource
  void everyObjectThatTheEditorTakesMayBeNull(String name) throws Exception {
    Method method =
        Arrays.stream(NativeRenderer.class.getDeclaredMethods())
            .filter(candidate -> candidate.getName().equals(name))
            .findFirst()
            .orElseThrow();
    NativeRenderer editor = open();
    Object[] arguments =
        Arrays.stream(method.getParameterTypes()).map(MisuseTest::zeroOf).toArray();
    try (OffscreenSurface surface = new OffscreenSurface(WIDTH, HEIGHT)) {
      assertTrue(editor.surfaceCreated(context) > 0);
      assertTrue(editor.surfaceChanged(WIDTH, HEIGHT));
      assertTrue(editor.setGPUInputImage(photo, 0, 0));
      HostLog before = new HostLog();
      // A native that threw would end the call here.
      Object result = method.invoke(editor, arguments);
      assertTrue(
          result == null || result.equals(false) || result.equals(0), method + " gave " + result);
      assertTrue(before.lines().stream().anyMatch(line -> line.startsWith("E/")), "no log line");
    }
  }

  @Test
  void nullHoldersAreRefusedAndTheOthersLeftAlone() {
    StabilizeImages stabilizer = new StabilizeImages();
    for (Bitmap frame : Burst.shaky(WIDTH, HEIGHT, 6, 4)) stabilizer.addImage(frame);
    assertTrue(stabilizer.stabilize());
    StabilizeImages.IntValue columns = new StabilizeImages.IntValue();
    columns.value = -7;
    stabilizer.getMappingGridDimensions(null, null, null);
    stabilizer.getMappingGridDimensions(columns, null, columns);
    assertEquals(-7, columns.value);
    assertTrue(log.contains("getMappingGridDimensions: every holder must be given."));
    stabilizer.getMappingGrid(0, null);
    stabilizer.nativeDestroy();
  }

  @Test
  void theModeOfABurstCannotChangeUntilItsImagesAreCleared() {
    StabilizeImages stabilizer = new StabilizeImages();
    Bitmap output = Bitmap.createBitmap(WIDTH, HEIGHT, Bitmap.Config.ARGB_8888);
    // Batch: the switch is refused, and the burst goes on as a batch.
    stabilizer.setStreamingMode(false);
    assertEquals(1, stabilizer.addImage(frame()));
    stabilizer.setStreamingMode(true);
    assertTrue(log.contains("Cannot change the streaming mode once a burst has frames"));
    assertEquals(1, stabilizer.addImage(frame()));
    assertTrue(stabilizer.stabilize());
    assertTrue(stabilizer.getOutput(1, null, output));

    // Cleared, it may stream; the way back is refused, and no frame is lost.
    stabilizer.clearImages();
    stabilizer.setStreamingMode(true);
    List<Bitmap> frames = Burst.shaky(WIDTH, HEIGHT, 4, 5);
    for (Bitmap frame : frames.subList(0, 2)) assertEquals(1, stabilizer.addImage(frame));
    stabilizer.setStreamingMode(false);
    for (Bitmap frame : frames.subList(2, 4)) assertEquals(1, stabilizer.addImage(frame));
    assertTrue(stabilizer.stabilize());
    assertEquals(4, stabilizer.getSelectedIndices().length);
    stabilizer.nativeDestroy();
  }

  @Test
  void handlesThatWereReleasedAreRefused() throws Exception {
    NativeRenderer editor = open();
    Field processor = field(NativeRenderer.class, "editProcessorHandle");
    long stale = processor.getLong(editor);
    editor.dispose();
    editor.dispose();
    assertNull(editor.getPipelineParams());
    assertFalse(editor.computeEditingData(true));
    assertTrue(log.contains("getPipelineParams: invalid edit processor handle."));
    // The natives' lines name the source that the application knows them by.
    assertTrue(
        log.lines().stream()
            .anyMatch(
                line ->
                    line.matches(
                        "E/native: editor_interface:\\d+ getPipelineParams: invalid edit"
                            + " processor handle.")));
    // Even the old address, put back, names nothing now.
    processor.setLong(editor, stale);
    assertNull(editor.getEditListBytes());
    assertTrue(log.contains("getEditListBytes: refused the handle"));
    assertTrue(log.contains("getEditListBytes: invalid edit processor handle."));
    processor.setLong(editor, 0);

    StabilizeImages stabilizer = new StabilizeImages();
    Field handle = field(StabilizeImages.class, "handle");
    stale = handle.getLong(stabilizer);
    stabilizer.nativeDestroy();
    handle.setLong(stabilizer, stale);
    assertEquals(-1, stabilizer.addImage(frame()));
    stabilizer.nativeDestroy();
    // The handle field keeps its value; the freed handle stays refused.
    assertEquals(stale, handle.getLong(stabilizer));
    assertTrue(log.contains("nativeDestroy: refused the handle"));
    assertTrue(log.contains(NOT_LIVE));
  }

  /** The graphics control block's flags and delay, and the repetitions of the looping block. */
  @ParameterizedTest
  @CsvSource({
    "655350, 2, 0, 8, 65535, 0",
    "655360, 2, 0, 8, 65535, 0",
    "2147483647, 7, 65536, 28, 65535, 65535",
    "9, 1, 70000, 4, 0, 65535",
    "100, 0, 2, 0, 10, 1",
  })
  void gifFieldsOutOfRangeAreClamped(
      int delay, int disposal, int loops, int flags, int hundredths, int repetitions) {
    byte[] frame = NativeGif.encodeImage(solidFrame(), 0, 2, delay, disposal, false, false, loops);
    int control = indexOf(frame, new byte[] {0x21, (byte) 0xF9, 4});
    assertEquals(flags, frame[control + 3] & 0xFF);
    assertEquals(hundredths, littleEndian(frame, control + 4));
    int looping = indexOf(frame, "NETSCAPE2.0".getBytes()) + 11;
    assertEquals(repetitions, littleEndian(frame, looping + 2));
  }

  /** Frame index, frame count, delay and disposal, and the line that refuses them. */
  @ParameterizedTest
  @CsvSource(
      delimiter = ';',
      value = {
        "1; 0; 40; 0; A GIF without a frame count is one picture and has no frame 1",
        "-1; -3; 40; 0; A GIF without a frame count is one picture and has no frame -1",
        "3; 3; 40; 0; An animation of 3 frames has no frame 3",
        "-1; 3; 40; 0; An animation of 3 frames has no frame -1",
        "1; 3; -20; 0; A GIF frame cannot be shown for -20 ms",
        "0; 2; 0; -1; disposal method is 0 to 7, not -1",
        "0; 2; 0; 8; disposal method is 0 to 7, not 8",
        "0; 2; 0; 255; disposal method is 0 to 7, not 255",
      })
  void gifFramesThatNoAnimationHasAreRefused(
      int index, int count, int delay, int disposal, String line) {
    byte[] frame =
        NativeGif.encodeImage(solidFrame(), index, count, delay, disposal, false, false, 0);
    assertEquals(0, frame.length);
    assertTrue(log.contains(line), log.lines().toString());
  }

  @Test
  void aBitmapThatCannotBeReadLeavesItsCellWhiteAndTheOthersMakeTheCollage() throws Exception {
    AssetManager assets = new AssetManager(EditorSamples.ASSETS);
    Bitmap recycled = solidFrame();
    recycled.recycle();
    for (Bitmap unreadable : new Bitmap[] {recycled, null}) {
      Bitmap[] bitmaps = {solid(200, 200, 0xFF205080), unreadable};
      byte[] jpeg = MixNativeCore.createCollage(null, bitmaps, assets, 2, 400, 200);
      assertNotNull(jpeg, "no collage with " + unreadable);
      BufferedImage collage = ImageIO.read(new ByteArrayInputStream(jpeg));
      int blue = 0;
      int white = 0;
      for (int y = 0; y < 200; y++) {
        for (int x = 0; x < 400; x++) {
          int rgb = collage.getRGB(x, y);
          blue += Math.abs((rgb & 0xFF) - 0x80) < 12 && (rgb >> 16 & 0xFF) < 0x40 ? 1 : 0;
          white += (rgb & 0xF0F0F0) == 0xF0F0F0 ? 1 : 0;
        }
      }
      // Each of the two cells of either layout covers 0.96 x 0.47375 of the canvas: one shows the
      // picture, and the rest is white but for the edges where the JPEG blurs them together.
      assertEquals(0.4548, blue / 80_000.0, 0.02);
      assertEquals(1 - 0.4548, white / 80_000.0, 0.03);
      assertTrue(log.contains("Failed to load Bitmap 1; its cell stays empty."));
    }
    // With not one picture to show, the collage would be blank.
    Bitmap[] unreadable = {recycled, null, recycled};
    byte[] blank = MixNativeCore.createCollage(null, unreadable, assets, 2, 400, 200);
    assertTrue(blank == null, "a blank collage was made");
    assertTrue(log.contains("No bitmap can be read, and a collage of 3 empty cells is not made."));
  }

  private static Bitmap solidFrame() {
    Bitmap bitmap = Bitmap.createBitmap(3, 2, Bitmap.Config.ARGB_8888);
    bitmap.eraseColor(0xFF336699);
    return bitmap;
  }

  private static Bitmap solid(int width, int height, int colour) {
    Bitmap bitmap = Bitmap.createBitmap(width, height, Bitmap.Config.ARGB_8888);
    bitmap.eraseColor(colour);
    return bitmap;
  }

  private static int indexOf(byte[] bytes, byte[] part) {
    outer:
    for (int i = 0; i + part.length <= bytes.length; i++) {
      for (int j = 0; j < part.length; j++) {
        if (bytes[i + j] != part[j]) continue outer;
      }
      return i;
    }
    throw new AssertionError("not found");
  }

  private static int littleEndian(byte[] bytes, int at) {
    return (bytes[at] & 0xFF) | (bytes[at + 1] & 0xFF) << 8;
  }

  private static void await(CyclicBarrier barrier) {
    try {
      barrier.await();
    } catch (Exception e) {
      throw new IllegalStateException(e);
    }
  }
}
