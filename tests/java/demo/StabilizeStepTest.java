package demo;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import android.graphics.Bitmap;
import host.BitmapFiles;
import java.nio.file.Files;
import java.nio.file.Path;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import samples.pictor.stabilize.ShakyBurst;

class StabilizeStepTest {
  @TempDir Path folder;

  @BeforeAll
  static void load() {
    System.loadLibrary("pictor");
  }

  /** Runs the step on a textured photo of that size; true when it wrote the two animations. */
  private boolean burstsMadeFrom(int width, int height) throws Exception {
    Path photo = folder.resolve(width + "x" + height + ".png");
    BitmapFiles.writePng(ShakyBurst.texturedScene(width, height, 0.5), photo);
    Path output = Files.createDirectory(folder.resolve("output of " + width + "x" + height));
    StabilizeStep.run(new Demo(new String[] {output.toString(), "--photo", photo.toString()}));
    boolean before = Files.exists(output.resolve("burst_before.gif"));
    assertEquals(before, Files.exists(output.resolve("burst_after.gif")));
    return before;
  }

  @Test
  void aPhotoTooSmallForABurstIsSkippedAndTheSmallestThatHoldsOneIsSteadied() throws Exception {
    assertFalse(burstsMadeFrom(1001, 17));
    assertFalse(burstsMadeFrom(49, 1000));
    assertTrue(burstsMadeFrom(50, 44));
  }
}
