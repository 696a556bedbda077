package com.velmor.android.apps.quillmark.core;

/** The application's choice of editor generation. */
public final class EditSession {
  private static volatile boolean v2Enabled;

  private EditSession() {}

  /**
   * Whether photos get the advanced sliders and second-generation edit lists. The library asks
   * once, when the process's first image is initialised.
   */
  public static boolean isV2Enabled() {
    return v2Enabled;
  }

  public static void setV2Enabled(boolean enabled) {
    v2Enabled = enabled;
  }
}
