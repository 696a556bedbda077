package com.velmor.speech.tts.engine;

import android.content.res.AssetManager;

/**
 * The speech engine. Construct a native controller and initialise it with a voice; for each
 * sentence set up a request, read its events and finalise it; then delete the controller.
 *
 * <p>A failure is logged and gives false, 0 or null, also for a handle that was freed. Threads may
 * share a controller and its requests: the requests of one controller run at once, while the reads
 * of one request, and the loading of the voice, take turns.
 */
public abstract class AbstractTtsController {
  // Read by jniConstruct.
  private final AssetManager mAssetManager;

  /** The assets may be null when all voices lie in the file system. */
  protected AbstractTtsController(AssetManager assets) {
    mAssetManager = assets;
  }

  /** Returns the handle of a new controller. */
  public native long jniConstruct();

  /**
   * Loads the voice that a {@code PipelineDef} in the text format describes. Its files lie below
   * the data path: in the file system when that starts with a slash, and else among the assets.
   */
  public native boolean jniInit(long controller, String definition, String dataPath);

  /**
   * Returns the handle of a request to speak a serialised {@code Sentence} with the serialised
   * {@code SessionParams}. A lone text that starts with <code>say {</code> is read as a whole
   * sentence in the text format.
   */
  public native long jniSyncSetupBuffered(long controller, byte[] sentence, byte[] session);

  /**
   * Returns the next serialised {@code TtsControllerEvent}. The last has the read status {@code
   * READ_STATUS_END_OF_STREAM}.
   */
  public native byte[] jniSyncReadBuffered(long controller, long request);

  /** Frees a request, also one that failed. */
  public native void jniSyncFinalizeBuffered(long request);

  /**
   * Frees a controller. Its requests that are not finalised yet, such as one whose read loop an
   * exception left, are ended and freed with it, after a warning in the log; their handles are
   * refused from then on.
   */
  public native void jniDelete(long controller);
}
