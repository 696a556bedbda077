package android.content.res;

import java.util.Map;

/** Host stand-in for the application's resources: integers by their identifiers. */
public final class Resources {
  private final Map<Integer, Integer> values;

  public Resources(Map<Integer, Integer> values) {
    this.values = Map.copyOf(values);
  }

  /** The colour as 0xAARRGGBB. */
  public int getColor(int id) {
    return values.get(id);
  }

  public int getDimensionPixelSize(int id) {
    return values.get(id);
  }
}
