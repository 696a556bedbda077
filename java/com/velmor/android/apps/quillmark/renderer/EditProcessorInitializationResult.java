package com.velmor.android.apps.quillmark.renderer;

/** How opening a photo went. */
public final class EditProcessorInitializationResult {
  public boolean jniInitializationSuccess;

  /** False when the image was taken but its edit list was damaged or refused. */
  public boolean setEditListSuccess;
}
