package com.velmor.android.tarnel.brevin_mirroring;

import android.content.Context;
import android.view.Surface;
import java.lang.ref.Reference;
import java.lang.ref.WeakReference;

/**
 * Runs one screen-mirroring session at a time. Requests return at once; their outcome reaches the
 * listener on the service's own thread. Misuse throws {@link IllegalStateException}.
 */
public final class JSkyraService implements AutoCloseable {
  /** The first value is a negative error code. */
  public static final int EVENT_ERROR = 1;

  /** A source gives its display's id, or the width and height of its surface. */
  public static final int EVENT_CONNECTED = 2;

  public static final int EVENT_DISCONNECTED = 3;

  /** Asks a source for a direct Wi-Fi link to the receiver. */
  public static final int FLAG_TDLS = 1 << 31;

  public interface Listener {
    void onEvent(int event, int first, int second, Surface surface);
  }

  private final Listener listener;
  private long mNativeContext;

  /**
   * Loads the library. Loading it by its name does as much, since the library binds what its natives
   * need as it loads; this cannot be a static initialiser, which loading runs before the natives are
   * bound.
   */
  public static void loadLibrary() {
    System.loadLibrary("jskyraservice");
    native_init();
    JSkyraLogger.native_init();
  }

  public JSkyraService(Context context, Listener listener) {
    this.listener = listener;
    native_setup(new WeakReference<>(this), context);
  }

  /** The sources created from now on write to this log. */
  public void setLogger(JSkyraLogger logger) {
    native_setLogger(logger);
  }

  /** Starts sending this screen. The configuration is a JSON object. */
  public void createSource(String localInterface, String remoteHost, String config, int flags) {
    native_createSourceOrSink(true, localInterface, remoteHost, config, null, flags);
  }

  /** Starts showing a remote screen on the surface. */
  public void createSink(
      String localInterface, String remoteHost, String config, Surface surface, int flags) {
    native_createSourceOrSink(false, localInterface, remoteHost, config, surface, flags);
  }

  /** Hands a JSON object to the connected source or sink. */
  public void setParameters(boolean source, String params) {
    native_setParameters(source, params);
  }

  public void disconnect() {
    native_disconnect();
  }

  /**
   * Stops a session that still runs, without further events: once this returns, no event begins.
   * An event that the service's thread is delivering meanwhile is waited for, unless its listener
   * is itself closing a service (this one or another), so a listener must not wait for a thread
   * that closes its service.
   */
  @Override
  public void close() {
    native_release();
  }

  @Override
  @SuppressWarnings("deprecation")
  protected void finalize() {
    native_finalize();
  }

  private static void postEventFromNative(
      Object weakService, int event, int first, int second, Surface surface) {
    if (((WeakReference<?>) weakService).get() instanceof JSkyraService service) {
      try {
        service.listener.onEvent(event, first, second, surface);
      } finally {
        // The service stays reachable while its listener runs, even when the listener no longer
        // uses it: otherwise it could be finalized meanwhile, and the finalizer, which waits for
        // the event, would hold up the finalization of every other object until the listener
        // returned, for ever if the listener waits for one of them.
        Reference.reachabilityFence(service);
      }
    }
  }

  private static native void native_init();

  private native void native_setup(Object weakService, Context context);

  private native void native_release();

  private native void native_finalize();

  private native void native_setLogger(JSkyraLogger logger);

  private native void native_createSourceOrSink(
      boolean createSource,
      String localInterface,
      String remoteHost,
      String config,
      Surface surface,
      int flags);

  private native void native_setParameters(boolean source, String params);

  private native void native_disconnect();
}
