package com.velmor.android.libraries.morvane.stabilizeimages;

import android.graphics.Bitmap;
import java.nio.Buffer;

/**
 * Stabilises a burst of RGBA bitmaps. Add the frames, stabilise, then read the outputs, the kept
 * frames' indices and the mapping grids of their warps. Streaming (the default) analyses each
 * frame as it is added and warps outputs from frames handed in again; batch keeps the frames and
 * the finished outputs.
 *
 * <p>Threads may share one object, as a camera thread that adds frames while another stabilises:
 * their calls take turns, each seeing the others' whole. Destroying does not wait for a call that
 * runs; the calls that wait for their turn then are refused.
 */
public final class StabilizeImages {
  /** A holder that getMappingGridDimensions fills. */
  public static final class IntValue {
    public int value;
  }

  private long handle;

  public StabilizeImages() {
    handle = nativeCreate();
  }

  private static native long nativeCreate();

  /** Frees the native side; later calls are refused. */
  public native void nativeDestroy();

  /** 1 when the frame was taken, -1 when it was refused. The first frame fixes the sizes. */
  public native int addImage(Bitmap bitmap);

  public native boolean stabilize();

  /**
   * Writes an output frame into {@code output}, which must have the output size. Streaming: {@code
   * index} names an input frame, passed again as {@code input}; batch: a position among the
   * outputs.
   */
  public native boolean getOutput(int index, Bitmap input, Bitmap output);

  /** The input indices of the kept frames, in output order (streaming only). */
  public native int[] getSelectedIndices();

  public native int getOutputWidth();

  public native int getOutputHeight();

  /** Prepares the next burst. */
  public native void clearImages();

  public native void setStreamingMode(boolean streaming);

  /** The grids' vertices per row, vertex rows, and spacing in pixels. */
  public native void getMappingGridDimensions(IntValue width, IntValue height, IntValue spacing);

  public native void setSelectedFrameRatio(float ratio);

  public native void setDebugMode(boolean debug);

  /**
   * Writes the mapping grid of input frame {@code index} into a direct buffer as half-precision
   * pairs per vertex, row by row: the displacement of the source position from the vertex's
   * regular position, x over the output width then y over the output height.
   */
  public native void getMappingGrid(int index, Buffer buffer);
}
