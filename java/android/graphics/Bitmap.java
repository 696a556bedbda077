package android.graphics;

import java.nio.ByteBuffer;

/** Host stand-in for the platform's bitmap. platform/android/bitmap.cc reads its fields. */
public final class Bitmap {
  public enum Config {
    ALPHA_8(8, 1),
    RGB_565(4, 2),
    ARGB_4444(7, 2),
    /** In memory each pixel is red, green, blue, alpha. */
    ARGB_8888(1, 4);

    private final int nativeFormat;
    private final int bytesPerPixel;

    Config(int nativeFormat, int bytesPerPixel) {
      this.nativeFormat = nativeFormat;
      this.bytesPerPixel = bytesPerPixel;
    }
  }

  private final int width;
  private final int height;
  private final int rowBytes;
  private final int format;
  private final Config config;
  /** Null once recycled. */
  private ByteBuffer pixels;

  /** Native locks, counted and held by platform/android/bitmap.cc under the guard's monitor. */
  private int lockCount;

  /** Orders locks, unlocks and recycling; private, so that the application cannot hold it. */
  private final Object lockGuard = new Object();

  /** The pixels from the first lock to the last unlock, so that recycling cannot free them. */
  @SuppressWarnings("unused")
  private ByteBuffer lockedPixels;

  private Bitmap(int width, int height, Config config, int paddingBytes) {
    if (width <= 0 || height <= 0) {
      throw new IllegalArgumentException("width and height must be > 0");
    }
    this.width = width;
    this.height = height;
    this.config = config;
    format = config.nativeFormat;
    rowBytes = Math.multiplyExact(width, config.bytesPerPixel) + paddingBytes;
    pixels = ByteBuffer.allocateDirect(Math.multiplyExact(rowBytes, height));
  }

  public static Bitmap createBitmap(int width, int height, Config config) {
    return new Bitmap(width, height, config, 0);
  }

  /** Host only: a bitmap with unused bytes after each row, as a device may hand out. */
  public static Bitmap createPadded(int width, int height, Config config, int paddingBytes) {
    return new Bitmap(width, height, config, paddingBytes);
  }

  public int getWidth() {
    return width;
  }

  public int getHeight() {
    return height;
  }

  public int getRowBytes() {
    return rowBytes;
  }

  public Config getConfig() {
    return config;
  }

  /** The colour as 0xAARRGGBB. For ARGB_8888 and ALPHA_8 only. */
  public int getPixel(int x, int y) {
    if (config == Config.ALPHA_8) {
      return pixels.get(offset(x, y)) << 24;
    }
    return Integer.rotateRight(pixels.getInt(offset(x, y)), 8);
  }

  /** Takes the colour as 0xAARRGGBB. For ARGB_8888 and ALPHA_8 only. */
  public void setPixel(int x, int y, int color) {
    if (config == Config.ALPHA_8) {
      pixels.put(offset(x, y), (byte) (color >>> 24));
    } else {
      pixels.putInt(offset(x, y), Integer.rotateLeft(color, 8));
    }
  }

  public void eraseColor(int color) {
    for (int y = 0; y < height; y++) {
      for (int x = 0; x < width; x++) {
        setPixel(x, y, color);
      }
    }
  }

  public boolean sameAs(Bitmap other) {
    if (other == null || width != other.width || height != other.height || config != other.config) {
      return false;
    }
    for (int y = 0; y < height; y++) {
      if (!row(y).equals(other.row(y))) {
        return false;
      }
    }
    return true;
  }

  /**
   * Frees the pixels; native code can no longer lock them. A native that holds them locked keeps
   * them until it unlocks them.
   */
  public void recycle() {
    synchronized (lockGuard) {
      pixels = null;
    }
  }

  /** Host only: whether native code holds a lock on the pixels. */
  public boolean isLocked() {
    synchronized (lockGuard) {
      return lockCount != 0;
    }
  }

  private ByteBuffer row(int y) {
    return pixels.slice(y * rowBytes, width * config.bytesPerPixel);
  }

  private int offset(int x, int y) {
    if (config.bytesPerPixel == 2) {
      throw new UnsupportedOperationException("No pixel access for " + config);
    }
    if (x < 0 || x >= width || y < 0 || y >= height) {
      throw new IllegalArgumentException("(" + x + ", " + y + ") lies outside the bitmap");
    }
    return y * rowBytes + x * config.bytesPerPixel;
  }
}
