package pictor;

import android.graphics.Bitmap;
import java.nio.ShortBuffer;
import java.util.List;
import samples.pictor.stabilize.ShakyBurst;

/** Bursts of a shaking camera over a textured canvas, and measures of how much they shake. */
final class Burst {
  private static final int MARGIN = 40;
  private static final int SHAKE = ShakyBurst.SHAKE;

  private Burst() {}

  /** A burst over a textured scene of 80 pixels more each way; frames of other sizes see it too. */
  static List<Bitmap> shaky(int width, int height, int count, long seed) {
    Bitmap scene =
        ShakyBurst.texturedScene(width + 2 * MARGIN, height + 2 * MARGIN, width / 320.0);
    return ShakyBurst.cut(scene, width, height, count, seed);
  }

  static int blackPixels(Bitmap bitmap) {
    int count = 0;
    for (int y = 0; y < bitmap.getHeight(); y++) {
      for (int x = 0; x < bitmap.getWidth(); x++) {
        if ((bitmap.getPixel(x, y) & 0xFFFFFF) == 0) count++;
      }
    }
    return count;
  }

  /** The mean length of the whole-pixel shift that best aligns each frame with the one before. */
  static double jitter(List<Bitmap> frames) {
    double total = 0;
    for (int i = 1; i < frames.size(); i++) {
      int[] shift = bestShift(luma(frames.get(i - 1)), luma(frames.get(i)), frames.get(i));
      total += Math.hypot(shift[0], shift[1]);
    }
    return total / (frames.size() - 1);
  }

  private static int[] luma(Bitmap bitmap) {
    int[] values = new int[bitmap.getWidth() * bitmap.getHeight()];
    for (int y = 0; y < bitmap.getHeight(); y++) {
      for (int x = 0; x < bitmap.getWidth(); x++) {
        int c = bitmap.getPixel(x, y);
        values[y * bitmap.getWidth() + x] = ((c >> 16 & 255) + 2 * (c >> 8 & 255) + (c & 255)) / 4;
      }
    }
    return values;
  }

  // Compares the middle half of each frame for every shift within twice the shake.
  private static int[] bestShift(int[] a, int[] b, Bitmap size) {
    int width = size.getWidth();
    int height = size.getHeight();
    int range = 2 * SHAKE;
    long best = Long.MAX_VALUE;
    int[] bestShift = {0, 0};
    for (int dy = -range; dy <= range; dy++) {
      for (int dx = -range; dx <= range; dx++) {
        long sum = 0;
        for (int y = height / 4; y < 3 * height / 4; y += 2) {
          for (int x = width / 4; x < 3 * width / 4; x += 2) {
            sum += Math.abs(a[y * width + x] - b[(y + dy) * width + x + dx]);
          }
        }
        if (sum < best) {
          best = sum;
          bestShift = new int[] {dx, dy};
        }
      }
    }
    return bestShift;
  }

  /**
   * Warps a frame through a mapping grid: each output pixel samples the input, bilinearly, at the
   * bilinear blend of its cell's source positions.
   */
  static Bitmap remap(
      Bitmap input, ShortBuffer grid, int columns, int rows, int spacing, int width, int height) {
    float[] sourceX = new float[columns * rows];
    float[] sourceY = new float[columns * rows];
    for (int r = 0; r < rows; r++) {
      for (int c = 0; c < columns; c++) {
        int v = r * columns + c;
        sourceX[v] = halfToFloat(grid.get(2 * v)) * width + c * spacing;
        sourceY[v] = halfToFloat(grid.get(2 * v + 1)) * height + r * spacing;
      }
    }
    Bitmap output = Bitmap.createBitmap(width, height, Bitmap.Config.ARGB_8888);
    for (int y = 0; y < height; y++) {
      int r = y / spacing;
      int below = Math.min(r + 1, rows - 1);
      float e = (float) (y - r * spacing) / spacing;
      for (int x = 0; x < width; x++) {
        int c = x / spacing;
        int right = Math.min(c + 1, columns - 1);
        float d = (float) (x - c * spacing) / spacing;
        int[] corners = {r * columns + c, r * columns + right, below * columns + c,
            below * columns + right};
        float[] weights = {(1 - d) * (1 - e), d * (1 - e), (1 - d) * e, d * e};
        float sx = 0;
        float sy = 0;
        for (int k = 0; k < 4; k++) {
          sx += weights[k] * sourceX[corners[k]];
          sy += weights[k] * sourceY[corners[k]];
        }
        output.setPixel(x, y, sample(input, sx, sy));
      }
    }
    return output;
  }

  // IEEE 754 half precision, decoded by hand so that the oracle shares nothing with the encoder.
  static float halfToFloat(short bits) {
    int sign = (bits >> 15 & 1) == 1 ? -1 : 1;
    int exponent = bits >> 10 & 31;
    int mantissa = bits & 1023;
    if (exponent == 0) return sign * mantissa * (float) Math.pow(2, -24);
    if (exponent == 31) return mantissa == 0 ? sign * Float.POSITIVE_INFINITY : Float.NaN;
    return sign * (1 + mantissa / 1024f) * (float) Math.pow(2, exponent - 15);
  }

  private static int sample(Bitmap input, float x, float y) {
    int x0 = (int) Math.floor(x);
    int y0 = (int) Math.floor(y);
    float fx = x - x0;
    float fy = y - y0;
    int result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      float value = 0;
      for (int k = 0; k < 4; k++) {
        int px = x0 + (k & 1);
        int py = y0 + (k >> 1);
        float w = ((k & 1) == 1 ? fx : 1 - fx) * ((k >> 1) == 1 ? fy : 1 - fy);
        if (px >= 0 && py >= 0 && px < input.getWidth() && py < input.getHeight()) {
          value += w * (input.getPixel(px, py) >>> shift & 255);
        }
      }
      result |= Math.min(255, Math.round(value)) << shift;
    }
    return result;
  }

  /** The mean absolute difference per channel, and the share of values apart by more than 16. */
  static double[] difference(Bitmap a, Bitmap b) {
    long total = 0;
    long differing = 0;
    long count = 0;
    for (int y = 0; y < a.getHeight(); y++) {
      for (int x = 0; x < a.getWidth(); x++) {
        for (int shift = 0; shift < 24; shift += 8) {
          int diff = Math.abs((a.getPixel(x, y) >> shift & 255) - (b.getPixel(x, y) >> shift & 255));
          total += diff;
          if (diff > 16) differing++;
          count++;
        }
      }
    }
    return new double[] {(double) total / count, (double) differing / count};
  }
}
