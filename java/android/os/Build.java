package android.os;

/** Host stand-in for the platform's description of itself. */
public final class Build {
  public static final class VERSION {
    public static final int SDK_INT = 23;
  }
}
