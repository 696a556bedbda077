package android.graphics;

/** Host stand-in for the platform's point. */
public final class Point {
  public int x;
  public int y;

  public Point(int x, int y) {
    this.x = x;
    this.y = y;
  }
}
