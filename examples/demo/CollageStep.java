package demo;

import android.content.res.AssetManager;
import android.graphics.Bitmap;
import com.velmor.android.apps.kelvra.collage.MixNativeCore;
import host.BitmapFiles;
import java.io.IOException;
import java.nio.file.Files;
import samples.pictor.editor.EditorSamples;
import samples.pictor.faces.FaceSamples;

/**
 * Lays the sample photos out as a collage whose crops keep their faces in view, and saves it as a
 * JPEG file. It finds the drawn faces of the generated photos with the hand-made face module, since
 * the assets' modules look for real faces.
 */
final class CollageStep {
  private static final int WIDTH = 1200;
  private static final int HEIGHT = 800;
  private static final int THREADS = 3;

  static void run(Demo demo) throws IOException {
    Bitmap[] pictures = {
      FaceSamples.read(FaceSamples.FACES).bitmap(),
      FaceSamples.read(FaceSamples.WIDE_FACE).bitmap(),
      BitmapFiles.read(EditorSamples.PHOTO)
    };
    AssetManager assets = new AssetManager(FaceSamples.drawnFaceAssets());
    byte[] jpeg = MixNativeCore.createCollage(null, pictures, assets, THREADS, WIDTH, HEIGHT);
    if (jpeg == null) {
      throw new Demo.StepFailed("The collage failed; its log says why");
    }
    Files.write(demo.output.resolve("collage.jpg"), jpeg);
    System.out.printf("Collage: %d pictures, %d bytes%n", pictures.length, jpeg.length);
  }
}
