package android.content;

import android.content.res.AssetManager;
import android.content.res.Resources;

/** Host stand-in for the application's context. */
public class Context {
  private final AssetManager assets;
  private final Resources resources;

  /** A context of an application without assets or resources. */
  public Context() {
    this(null, null);
  }

  public Context(AssetManager assets, Resources resources) {
    this.assets = assets;
    this.resources = resources;
  }

  public AssetManager getAssets() {
    return assets;
  }

  public Resources getResources() {
    return resources;
  }
}
