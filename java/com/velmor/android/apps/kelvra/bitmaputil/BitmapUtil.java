package com.velmor.android.apps.kelvra.bitmaputil;

import android.graphics.Bitmap;

public final class BitmapUtil {
  private BitmapUtil() {}

  /**
   * The bitmap as a JPEG file, at a quality of 0 to 100. Null unless it is ARGB_8888, and for a
   * bitmap whose pixels cannot be locked, such as a recycled one; empty when a side is 0 or above
   * 65535.
   *
   * @throws IllegalArgumentException for what the platform cannot read as a bitmap, such as null
   */
  public static native byte[] nativeCompress(Bitmap bitmap, int quality);
}
