package com.velmor.kelvra.curation.android.common.animation;

import android.graphics.Bitmap;

public final class NativeGif {
  private NativeGif() {}

  /**
   * One frame of an animated GIF, or an empty array on failure. The frames, joined in order, are
   * the file. A loop count of 0 plays for ever.
   */
  public static native byte[] encodeImage(
      Bitmap bitmap,
      int frameIndex,
      int frameCount,
      int delayMillis,
      int disposal,
      boolean userInput,
      boolean transparent,
      int loopCount);
}
