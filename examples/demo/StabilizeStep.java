package demo;

import android.graphics.Bitmap;
import com.velmor.android.libraries.morvane.stabilizeimages.StabilizeImages;
import com.velmor.kelvra.curation.android.common.animation.NativeGif;
import host.BitmapFiles;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import samples.pictor.editor.EditorSamples;
import samples.pictor.stabilize.ShakyBurst;

/** Stabilises a burst shot by a shaking hand over the sample photo, and shows it before and after. */
final class StabilizeStep {
  private static final int FRAMES = 24;
  private static final int FRAME_DELAY_MS = 66;
  private static final int DISPOSE_TO_BACKGROUND = 2;
  /** Frames below the size of the editor's smallest photos would show too little to steady. */
  private static final int MIN_FRAME_SIDE = 16;

  private StabilizeStep() {}

  static void run(Demo demo) throws IOException {
    Bitmap photo = BitmapFiles.read(Path.of(demo.option("photo", EditorSamples.PHOTO.toString())));
    int width = Math.min(480, photo.getWidth() - 4 * ShakyBurst.SHAKE) & ~1;
    int height = Math.min(width * 3 / 4, photo.getHeight() - 4 * ShakyBurst.SHAKE) & ~1;
    if (width < MIN_FRAME_SIDE || height < MIN_FRAME_SIDE) {
      System.out.printf(
          "Stabiliser: skipped, a photo of %dx%d leaves no frames of %dx%d pixels that can shake"
              + " by %d pixels%n",
          photo.getWidth(), photo.getHeight(), MIN_FRAME_SIDE, MIN_FRAME_SIDE, ShakyBurst.SHAKE);
      return;
    }
    List<Bitmap> burst = ShakyBurst.cut(photo, width, height, FRAMES, 3);

    StabilizeImages stabilizer = new StabilizeImages();
    List<Bitmap> steady = new ArrayList<>();
    try {
      for (Bitmap frame : burst) require(stabilizer.addImage(frame) == 1);
      require(stabilizer.stabilize());
      for (int index : stabilizer.getSelectedIndices()) {
        Bitmap output =
            Bitmap.createBitmap(
                stabilizer.getOutputWidth(), stabilizer.getOutputHeight(), Bitmap.Config.ARGB_8888);
        require(stabilizer.getOutput(index, burst.get(index), output));
        steady.add(output);
      }
    } finally {
      stabilizer.nativeDestroy();
    }
    writeGif(burst, demo.output.resolve("burst_before.gif"));
    writeGif(steady, demo.output.resolve("burst_after.gif"));
    System.out.printf(
        "Stabiliser: %d frames of %dx%d kept as %d of %dx%d%n",
        burst.size(), width, height, steady.size(), steady.get(0).getWidth(),
        steady.get(0).getHeight());
  }

  private static void writeGif(List<Bitmap> frames, Path file) throws IOException {
    ByteArrayOutputStream gif = new ByteArrayOutputStream();
    for (int i = 0; i < frames.size(); i++) {
      byte[] frame =
          NativeGif.encodeImage(
              frames.get(i), i, frames.size(), FRAME_DELAY_MS, DISPOSE_TO_BACKGROUND, false, false,
              0);
      require(frame.length > 0);
      gif.write(frame);
    }
    Files.write(file, gif.toByteArray());
  }

  private static void require(boolean succeeded) {
    if (!succeeded) {
      throw new Demo.StepFailed("The stabiliser failed; its log says why");
    }
  }
}
