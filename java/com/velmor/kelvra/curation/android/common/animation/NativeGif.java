package com.velmor.kelvra.curation.android.common.animation;

import android.graphics.Bitmap;

public final class NativeGif {
  private NativeGif() {}

  /**
   * One frame of an animated GIF, or an empty array on failure. The frames, joined in order, are
   * the file. A loop count of 0 plays for ever. Frames are numbered 0 to {@code frameCount - 1};
   * a frame count of 0 or less asks for frame 0 alone, a whole file of one picture without timing;
   * the delay, which may not be negative, is stored in whole hundredths of a second, rounded down.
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
