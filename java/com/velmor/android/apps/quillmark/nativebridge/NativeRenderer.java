package com.velmor.android.apps.quillmark.nativebridge;

import android.content.Context;
import android.graphics.Bitmap;
import android.graphics.Point;
import android.graphics.RectF;
import com.velmor.android.apps.quillmark.renderer.EditProcessorInitializationResult;
import com.velmor.android.apps.quillmark.renderer.Look;
import com.velmor.android.apps.quillmark.renderer.PipelineParams;

/**
 * The editor of one photo, and the door to the process's one preview.
 *
 * <p>In order of use: {@link #allocate}, {@link #initializeEditList}, {@link #initializeImage},
 * {@link #computeEditingData}, any number of edits and renders, and {@link #dispose}. A call that
 * fails, as one given null for an object, logs why and returns false or null. A bitmap that cannot
 * be made for a result, as when memory is short, gives null with a log line, and the call may be
 * made again once memory is freed. Parameters are returned as new objects.
 */
public final class NativeRenderer {
  static {
    System.loadLibrary("pictor");
  }

  // The library keeps these.
  private long editProcessorHandle;
  private long editListHandle;
  private boolean isEditListValid = true;
  private boolean isNDEEnabled;

  // The photo. Any thread may call these.

  /** Gives the editor a new processor, and disposes of the one that it had. */
  public native void allocate();

  /** Cancels a running computation, and returns once nothing uses the editor any more. */
  public native void dispose();

  /**
   * Keeps a stored edit list, or none, for the next image, and returns the point that it carries.
   * Without non-destructive editing its edits are dropped, and no list is saved.
   */
  public native Point initializeEditList(byte[] editList, boolean ndeEnabled);

  /**
   * Takes a copy of an ARGB_8888 bitmap whose rows are not padded. Returns null before {@link
   * #allocate} and after {@link #dispose}.
   */
  public native EditProcessorInitializationResult initializeImage(Context context, Bitmap bitmap);

  /** The slow analysis that every render needs. Call it once an image, on a worker thread. */
  public native boolean computeEditingData(boolean estimate);

  public native void cancelComputeEditingData();

  public native PipelineParams getPipelineParams();

  /** The parameters with the estimated light, colour, pop and vignette. */
  public native PipelineParams getAdjustmentsAutoParams(PipelineParams params);

  /** The parameters with the estimated rotation, straighten angle and crop. */
  public native PipelineParams getCropAndRotateAutoParams(PipelineParams params);

  /** Neutral parameters, with the two strengths and the advanced values that match them. */
  public native PipelineParams getAdvancedParams(float light, float color);

  /** Thumbnails of {@code size} pixels a side, 16 at least and 800 at most. */
  public native Look[] getLooks(int size);

  /**
   * Makes the parameters current and renders them, or returns null for what setPipelineParams
   * refuses. Finalizing saves memory, and ends the edit once the result's bitmap is made.
   */
  public native Bitmap computeResultImage(PipelineParams params, boolean finalize);

  /** The current edits, to be stored with the photo. Ask before finalizing. */
  public native byte[] getEditListBytes();

  // The preview, which all editors share. These belong to the thread of the GL context, and fail
  // once it is gone. Once this editor is disposed, the preview no longer draws its photo.

  /** Returns the largest side that a texture may have. */
  public native int surfaceCreated(Context context);

  /** False for an empty surface, and for one larger than the largest viewport of GL. */
  public native boolean surfaceChanged(int width, int height);

  /** Shows the photo from an ARGB_8888 copy of any size. */
  public native boolean setGPUInputImage(Bitmap bitmap, int unused, float forcedAspectRatio);

  /** Needed when the editing data was computed after the input image was set. */
  public native boolean loadPopImageTexture();

  /** Needed when the input image was set while the processor was marked as not initialised. */
  public native boolean loadLookupTable();

  public native void markProcessorInitialized(boolean initialized);

  /** Width over height; 0 forces none. */
  public native void setForcedAspectRatio(float ratio);

  /**
   * Makes the parameters current, for the photo and for the preview. Refuses, keeping the current
   * ones, a value that is not a number, an inverted crop or one that shows nothing of the photo, a
   * straighten angle beyond an eighth of a turn, and a look or a slider outside the range that a
   * saved edit list holds (the look 0 to 999999999, light and colour -1 to 1, pop 0 to 1, vignette
   * -1 to 0 with its centre within the photo, look intensity 0 to 1). A second-generation list keeps
   * the advanced values within -2 to 2.
   */
  public native boolean setPipelineParams(PipelineParams params);

  public native boolean drawFrame();

  /** Null until a frame is drawn on the surface at its present size. */
  public native Bitmap getScreenShot();

  // Placing and turning the photo of the preview.

  public native RectF getImageScreenRect(PipelineParams params);

  public native boolean isCropWidthConstrained(
      PipelineParams params, float left, float top, float right, float bottom);

  /** The parameters with their zoom centre held where a dragged photo leaves no needless gap. */
  public native PipelineParams zoomCenterForMove(PipelineParams params);

  /** The state after a quarter turn to {@code angle}; the template when that is no change. */
  public native PipelineParams computeEndPipelineParamsForResetRotateAnimation(
      PipelineParams current, float angle, boolean clockwise, PipelineParams template);

  public native float[] computeSmoothFactorForResetRotateAnimation(
      PipelineParams from, PipelineParams to);

  /** The template with the angles, zoom and crop of the frame at {@code progress}, 0 to 1. */
  public native PipelineParams computeRotationAnimationPipelineParams(
      PipelineParams start,
      PipelineParams end,
      float progress,
      float[] smoothFactors,
      PipelineParams template);

  // The crop tool.

  /** The crop in fractions of the turned photo, without the enlargement of straightening. */
  public native RectF getUserFriendlyCropCoordinates(PipelineParams params);

  /** Writes the crop for a newly chosen aspect ratio. */
  public native void changeToDesiredCropRect(
      float rotateAngle,
      float straightenAngle,
      float aspectRatio,
      float left,
      float top,
      float right,
      float bottom,
      RectF out);

  /** Writes the crop after the drag of one side under a forced aspect ratio. */
  public native void resizeCropRectWithForcedAspectRatio(
      float aspectRatio,
      float rotateAngle,
      float straightenAngle,
      float left,
      float top,
      float right,
      float bottom,
      float oldLeft,
      float oldTop,
      float oldRight,
      float oldBottom,
      RectF out);

  /** Drags the corners of the mask: bit 0 is the left top, then clockwise; 15 is the whole crop. */
  public native PipelineParams magicMove(
      PipelineParams params,
      float scale,
      int mask,
      float forcedAspectRatio,
      int unused,
      float left,
      float top,
      float right,
      float bottom);

  public native PipelineParams magicPinch(
      PipelineParams params, float scale, float left, float top, float right, float bottom);

  /** Keeps the crop valid after the straighten angle has changed by {@code delta}. */
  public native PipelineParams magicStraighten(
      PipelineParams params, float delta, float forcedAspectRatio);

  /** Moves the crop to where its content would lie at another straighten angle. */
  public native PipelineParams followCrop(PipelineParams params, float straightenAngle);

  /** The second's crop, carried from the first's straighten angle and shrunk to fit the photo. */
  public native PipelineParams fitAndRotateRect(
      PipelineParams first, PipelineParams second, float width, float height);
}
