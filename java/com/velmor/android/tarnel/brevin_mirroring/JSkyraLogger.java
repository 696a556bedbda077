package com.velmor.android.tarnel.brevin_mirroring;

import android.content.Context;
import java.io.FileDescriptor;
import java.lang.ref.WeakReference;

/** An event log for mirroring sources. Needs the library of {@link JSkyraService}. */
public final class JSkyraLogger implements AutoCloseable {
  private long mNativeContext;

  public JSkyraLogger(Context context, String name) {
    native_setup(new WeakReference<>(this), context, name);
  }

  /** Writes what the log has gathered; false when that fails. */
  public boolean collectData(FileDescriptor file) {
    return native_collectData(file);
  }

  /** A service that was given this log goes on using it. */
  @Override
  public void close() {
    native_release();
  }

  @Override
  @SuppressWarnings("deprecation")
  protected void finalize() {
    native_finalize();
  }

  static native void native_init();

  private native void native_setup(Object weakLogger, Context context, String name);

  private native void native_release();

  private native void native_finalize();

  private native boolean native_collectData(FileDescriptor file);
}
