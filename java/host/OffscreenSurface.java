package host;

/**
 * An OpenGL ES 2.0 context that draws into memory, current on the thread that made it. It stands in
 * for the application's GL view.
 */
public final class OffscreenSurface implements AutoCloseable {
  static {
    System.loadLibrary("hostgl");
  }

  private long handle;

  public OffscreenSurface(int width, int height) {
    handle = create(width, height);
    if (handle == 0) {
      throw new IllegalStateException("Cannot make an OpenGL ES context");
    }
  }

  @Override
  public void close() {
    destroy(handle);
    handle = 0;
  }

  private static native long create(int width, int height);

  private static native void destroy(long handle);
}
