package com.velmor.android.apps.kelvra.bitmaputil;

import android.graphics.Bitmap;

public final class BitmapUtil {
  private BitmapUtil() {}

  /**
   * The bitmap as a JPEG file, at a quality of 0 to 100. Null unless it is ARGB_8888; empty when a
   * side is above 65535.
   */
  public static native byte[] nativeCompress(Bitmap bitmap, int quality);
}
