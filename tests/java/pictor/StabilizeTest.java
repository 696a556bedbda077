package pictor;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import android.graphics.Bitmap;
import com.velmor.android.libraries.morvane.stabilizeimages.StabilizeImages;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.ShortBuffer;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;
import support.HostLog;

class StabilizeTest {
  private static final int WIDTH = 320;
  private static final int HEIGHT = 240;
  private static final int FRAMES = 16;

  private StabilizeImages stabilizer;

  @BeforeAll
  static void load() {
    System.loadLibrary("pictor");
  }

  @BeforeEach
  void create() {
    stabilizer = new StabilizeImages();
  }

  @AfterEach
  void destroy() {
    stabilizer.nativeDestroy();
  }

  @ParameterizedTest
  @ValueSource(booleans = {true, false})
  void aShakyBurstHoldsStill(boolean streaming) {
    stabilizer.setStreamingMode(streaming);
    List<Bitmap> frames = Burst.shaky(WIDTH, HEIGHT, FRAMES, 7);
    for (Bitmap frame : frames) assertEquals(1, stabilizer.addImage(frame));
    assertTrue(stabilizer.stabilize());

    // Batch mode hands back the output frames only, in the order of the inputs.
    int[] selected = streaming ? stabilizer.getSelectedIndices() : indices(FRAMES);
    assertArrayEquals(indices(FRAMES), selected);
    assertEquals(streaming ? FRAMES : 0, stabilizer.getSelectedIndices().length);
    List<Bitmap> outputs = new ArrayList<>();
    for (int i = 0; i < selected.length; i++) {
      Bitmap output = newBitmap(stabilizer.getOutputWidth(), stabilizer.getOutputHeight());
      Bitmap input = streaming ? frames.get(selected[i]) : null;
      assertTrue(stabilizer.getOutput(streaming ? selected[i] : i, input, output));
      assertEquals(0, Burst.blackPixels(output));
      outputs.add(output);
    }
    double before = Burst.jitter(frames);
    double after = Burst.jitter(outputs);
    assertTrue(after <= 0.2 * before, "jitter " + after + " against " + before);
  }

  // Streaming, frames added after stabilize join the burst; batch, they make a new one, whose
  // outputs replace the last, and a batch burst has no mapping grids.
  @ParameterizedTest
  @ValueSource(booleans = {true, false})
  void framesAddedAfterStabilizeJoinTheBurstOnlyWhenStreaming(boolean streaming) {
    stabilizer.setStreamingMode(streaming);
    List<Bitmap> frames = Burst.shaky(WIDTH, HEIGHT, 10, 6);
    for (Bitmap frame : frames.subList(0, 6)) assertEquals(1, stabilizer.addImage(frame));
    assertTrue(stabilizer.stabilize());
    for (Bitmap frame : frames.subList(6, 10)) assertEquals(1, stabilizer.addImage(frame));
    assertTrue(stabilizer.stabilize());

    int outputs = streaming ? 10 : 4;
    Bitmap output = newBitmap(stabilizer.getOutputWidth(), stabilizer.getOutputHeight());
    assertEquals(streaming ? 10 : 0, stabilizer.getSelectedIndices().length);
    assertTrue(stabilizer.getOutput(outputs - 1, frames.get(outputs - 1), output));
    assertFalse(stabilizer.getOutput(outputs, frames.get(0), output));
    StabilizeImages.IntValue columns = new StabilizeImages.IntValue();
    columns.value = -7;
    HostLog log = new HostLog();
    stabilizer.getMappingGridDimensions(columns, columns, columns);
    assertEquals(streaming, columns.value > 1);
    assertEquals(
        !streaming, log.contains("No mapping grids: a batch burst gives its output frames only."));
  }

  @Test
  void theMappingGridRemapsAnInputAsTheOutputIs() {
    List<Bitmap> frames = Burst.shaky(WIDTH, HEIGHT, FRAMES, 8);
    for (Bitmap frame : frames) stabilizer.addImage(frame);
    assertTrue(stabilizer.stabilize());
    StabilizeImages.IntValue columns = new StabilizeImages.IntValue();
    StabilizeImages.IntValue rows = new StabilizeImages.IntValue();
    StabilizeImages.IntValue spacing = new StabilizeImages.IntValue();
    stabilizer.getMappingGridDimensions(columns, rows, spacing);
    assertTrue(columns.value > 1 && rows.value > 1 && spacing.value > 0);

    int width = stabilizer.getOutputWidth();
    int height = stabilizer.getOutputHeight();
    for (int index : new int[] {0, 5, FRAMES - 1}) {
      ShortBuffer grid =
          ByteBuffer.allocateDirect(columns.value * rows.value * 4)
              .order(ByteOrder.nativeOrder())
              .asShortBuffer();
      stabilizer.getMappingGrid(index, grid);
      Bitmap output = newBitmap(width, height);
      assertTrue(stabilizer.getOutput(index, frames.get(index), output));
      Bitmap remapped =
          Burst.remap(frames.get(index), grid, columns.value, rows.value, spacing.value, width,
              height);
      double[] difference = Burst.difference(output, remapped);
      assertTrue(difference[0] < 1.0, "mean difference " + difference[0]);
      assertTrue(difference[1] < 0.01, "share of differing pixels " + difference[1]);
    }
  }

  @Test
  void framesOfTheWrongFormatOrShapeAreRefusedAndTheBurstGoesOn() {
    HostLog log = new HostLog();
    List<Bitmap> frames = Burst.shaky(WIDTH, HEIGHT, FRAMES, 9);
    assertEquals(1, stabilizer.addImage(frames.get(0)));
    assertEquals(-1, stabilizer.addImage(Bitmap.createBitmap(WIDTH, HEIGHT, Bitmap.Config.ALPHA_8)));
    assertTrue(log.contains("Trying to call addImage with an image that is not RGBA."));
    assertEquals(
        -1, stabilizer.addImage(Bitmap.createBitmap(WIDTH, HEIGHT, Bitmap.Config.RGB_565)));
    assertEquals(-1, stabilizer.addImage(Burst.shaky(HEIGHT, WIDTH, 1, 1).get(0)));
    assertTrue(log.contains("Large change in aspect ratio. Aborting."));
    // Half the size: scaled up to the burst's.
    assertEquals(1, stabilizer.addImage(Burst.shaky(WIDTH / 2, HEIGHT / 2, 1, 9).get(0)));
    assertTrue(log.contains("Resizing image."));
    for (Bitmap frame : frames.subList(1, FRAMES)) assertEquals(1, stabilizer.addImage(frame));
    assertTrue(stabilizer.stabilize());
    assertEquals(FRAMES + 1, stabilizer.getSelectedIndices().length);
  }

  @Test
  void callsOutOfOrderAreRefused() {
    HostLog log = new HostLog();
    Bitmap frame = Burst.shaky(WIDTH, HEIGHT, 1, 3).get(0);
    Bitmap output = newBitmap(WIDTH, HEIGHT);
    StabilizeImages.IntValue columns = new StabilizeImages.IntValue();
    columns.value = -7;
    assertFalse(stabilizer.stabilize());
    assertFalse(stabilizer.getOutput(0, frame, output));
    stabilizer.getMappingGridDimensions(columns, columns, columns);
    assertEquals(-7, columns.value);
    stabilizer.setStreamingMode(false);
    assertFalse(stabilizer.stabilize());

    // A burst of one frame is copied, and has no grids.
    stabilizer.setStreamingMode(true);
    assertEquals(1, stabilizer.addImage(frame));
    assertTrue(stabilizer.stabilize());
    assertArrayEquals(new int[] {0}, stabilizer.getSelectedIndices());
    assertTrue(stabilizer.getOutput(0, frame, output));
    assertTrue(output.sameAs(frame));
    assertFalse(stabilizer.getOutput(1, frame, output));
    stabilizer.getMappingGridDimensions(columns, columns, columns);
    assertEquals(-7, columns.value);

    // Batch: an index out of range.
    stabilizer.clearImages();
    assertEquals(0, stabilizer.getSelectedIndices().length);
    stabilizer.setStreamingMode(false);
    stabilizer.addImage(frame);
    assertTrue(stabilizer.stabilize());
    assertTrue(stabilizer.getOutput(0, null, output));
    assertFalse(stabilizer.getOutput(-1, null, output));
    assertFalse(stabilizer.getOutput(1, null, output));
    assertFalse(stabilizer.getOutput(0, null, newBitmap(WIDTH, HEIGHT + 2)));
    assertTrue(log.contains("Output bitmap not initialized to the right dimensions."));

    stabilizer.setSelectedFrameRatio(1.5f);
    stabilizer.setSelectedFrameRatio(Float.NaN);
    assertEquals(1, log.lines().stream().filter(line -> line.contains("Ratio out of bound.")).count());
  }

  @Test
  void gridsGoOnlyIntoDirectBuffersThatHoldThem() {
    List<Bitmap> frames = Burst.shaky(WIDTH, HEIGHT, 6, 4);
    for (Bitmap frame : frames) stabilizer.addImage(frame);
    assertTrue(stabilizer.stabilize());
    StabilizeImages.IntValue columns = new StabilizeImages.IntValue();
    StabilizeImages.IntValue rows = new StabilizeImages.IntValue();
    StabilizeImages.IntValue spacing = new StabilizeImages.IntValue();
    stabilizer.getMappingGridDimensions(columns, rows, spacing);
    int halves = columns.value * rows.value * 2;

    ShortBuffer tooShort = ByteBuffer.allocateDirect(halves * 2 - 2).asShortBuffer();
    ShortBuffer notDirect = ShortBuffer.allocate(halves);
    ShortBuffer exact = ByteBuffer.allocateDirect(halves * 2).asShortBuffer();
    for (ShortBuffer buffer : new ShortBuffer[] {tooShort, notDirect}) {
      for (int i = 0; i < buffer.capacity(); i++) buffer.put(i, (short) 77);
      stabilizer.getMappingGrid(2, buffer);
      for (int i = 0; i < buffer.capacity(); i++) assertEquals(77, buffer.get(i));
    }
    HostLog log = new HostLog();
    stabilizer.getMappingGrid(99, exact);
    assertTrue(log.contains("Unable to get warp grid for index: 99"));
    // A ShortBuffer's capacity counts halves, so the exact size is enough.
    stabilizer.getMappingGrid(2, exact);
    boolean written = false;
    for (int i = 0; i < halves; i++) written |= exact.get(i) != 0;
    assertTrue(written);
  }

  @Test
  void debugOutputsAreTwiceAsTall() {
    stabilizer.setDebugMode(true);
    List<Bitmap> frames = Burst.shaky(WIDTH, HEIGHT, 6, 5);
    for (Bitmap frame : frames) stabilizer.addImage(frame);
    assertEquals(2 * HEIGHT, stabilizer.getOutputHeight());
    assertTrue(stabilizer.stabilize());
    Bitmap output = newBitmap(stabilizer.getOutputWidth(), stabilizer.getOutputHeight());
    assertTrue(stabilizer.getOutput(3, frames.get(3), output));

    // A burst of one frame is copied, not warped: half as tall as a debug output, so refused.
    stabilizer.clearImages();
    assertEquals(1, stabilizer.addImage(frames.get(0)));
    assertTrue(stabilizer.stabilize());
    assertFalse(stabilizer.getOutput(0, frames.get(0), output));
  }

  @Test
  void aDestroyedStabilizerRefusesEveryCall() {
    stabilizer.nativeDestroy();
    stabilizer.nativeDestroy();
    assertEquals(-1, stabilizer.addImage(Burst.shaky(WIDTH, HEIGHT, 1, 3).get(0)));
    assertFalse(stabilizer.stabilize());
    assertEquals(0, stabilizer.getOutputWidth());
  }

  private static Bitmap newBitmap(int width, int height) {
    return Bitmap.createBitmap(width, height, Bitmap.Config.ARGB_8888);
  }

  private static int[] indices(int count) {
    int[] indices = new int[count];
    for (int i = 0; i < count; i++) indices[i] = i;
    return indices;
  }
}
