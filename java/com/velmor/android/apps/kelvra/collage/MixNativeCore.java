package com.velmor.android.apps.kelvra.collage;

import android.content.res.AssetManager;
import android.graphics.Bitmap;

/** Collages of 2 to 9 pictures, cropped so that their faces stay in view. */
public final class MixNativeCore {
  private MixNativeCore() {}

  /** The longer side that the pictures need for a collage of that size. */
  public static native int computeMaxSizeForInput(int pictureCount, int size);

  /**
   * The collage as a JPEG file, or null. The assets hold the face model. Sides run up to 65500
   * pixels, and a collage holds at most as many pixels as 8192 x 8192. A bitmap that cannot be
   * read, such as a recycled one, leaves its cell white; when none can be read, the result is null.
   */
  public static native byte[] createCollage(
      Object unused,
      Bitmap[] bitmaps,
      AssetManager assets,
      int threadCount,
      int outputWidth,
      int outputHeight);
}
