package samples.pictor.stabilize;

import android.graphics.Bitmap;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Random;

/** Bursts of a hand-held camera that shakes over a still scene. */
public final class ShakyBurst {
  /** How far the camera strays from its aim, in pixels either way. */
  public static final int SHAKE = 7;

  private ShakyBurst() {}

  /**
   * Frames cut from the middle of a scene at offsets that jump by up to {@link #SHAKE} pixels; the
   * scene must be larger than a frame by twice that on each side.
   */
  public static List<Bitmap> cut(Bitmap scene, int width, int height, int count, long seed) {
    int centreLeft = (scene.getWidth() - width) / 2;
    int centreTop = (scene.getHeight() - height) / 2;
    if (centreLeft < SHAKE || centreTop < SHAKE) {
      throw new IllegalArgumentException("The scene is too small for the frames and the shake");
    }
    Random random = new Random(seed);
    List<Bitmap> frames = new ArrayList<>();
    for (int i = 0; i < count; i++) {
      int left = centreLeft + random.nextInt(2 * SHAKE + 1) - SHAKE;
      int top = centreTop + random.nextInt(2 * SHAKE + 1) - SHAKE;
      Bitmap frame = Bitmap.createBitmap(width, height, Bitmap.Config.ARGB_8888);
      for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) frame.setPixel(x, y, scene.getPixel(left + x, top + y));
      }
      frames.add(frame);
    }
    return frames;
  }

  /**
   * Rectangles of many sizes and colours, so that there are corners at every scale. Its levels
   * stay within 40 .. 200, so black can only come from outside it. The pattern scales with {@code
   * detailScale}.
   */
  public static Bitmap texturedScene(int width, int height, double detailScale) {
    int[] pixels = new int[width * height];
    Arrays.fill(pixels, 0xFF787878);
    Random random = new Random(1);
    for (int i = 0; i < 260; i++) {
      int w = (int) ((4 + random.nextInt(40)) * detailScale) + 1;
      int h = (int) ((4 + random.nextInt(40)) * detailScale) + 1;
      int x0 = random.nextInt(width);
      int y0 = random.nextInt(height);
      int colour = 0xFF000000;
      for (int shift = 0; shift < 24; shift += 8) colour |= (40 + random.nextInt(161)) << shift;
      for (int y = y0; y < Math.min(height, y0 + h); y++) {
        for (int x = x0; x < Math.min(width, x0 + w); x++) pixels[y * width + x] = colour;
      }
    }
    Bitmap scene = Bitmap.createBitmap(width, height, Bitmap.Config.ARGB_8888);
    for (int y = 0; y < height; y++) {
      for (int x = 0; x < width; x++) scene.setPixel(x, y, pixels[y * width + x]);
    }
    return scene;
  }
}
