package android.content.res;

import java.nio.file.Path;

/** Host stand-in for the files of the application package: the files below a folder. */
public final class AssetManager {
  // Read by platform/android/assets.cc.
  private final String folder;

  public AssetManager(Path folder) {
    this.folder = folder.toString();
  }
}
