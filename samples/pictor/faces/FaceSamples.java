package samples.pictor.faces;

import android.graphics.Bitmap;
import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.util.ArrayList;
import java.util.List;
import java.util.stream.Stream;

/** The generated photos with drawn faces, and where their faces are. */
public final class FaceSamples {
  private static final Path FOLDER = Path.of(System.getProperty("samples.dir"));

  /** 320 x 240, two faces. */
  public static final Path FACES = FOLDER.resolve("faces.pgm");

  /** 480 x 120, one face at the right end. */
  public static final Path WIDE_FACE = FOLDER.resolve("wide_face.pgm");

  /** The assets, whose face modules find real faces. */
  public static final Path ASSETS = FOLDER.resolve("assets");

  /** The hand-made face modules that find the drawn faces, under the names that the assets use. */
  public static final Path DRAWN_FACE_MODULES = FOLDER.resolve("drawn_faces");

  /** A copy of the assets, in a new temporary folder, whose face modules find the drawn faces. */
  public static Path drawnFaceAssets() {
    try {
      Path copy = Files.createTempDirectory("drawn_face_assets");
      for (Path from : List.of(ASSETS, DRAWN_FACE_MODULES)) {
        try (Stream<Path> files = Files.walk(from)) {
          for (Path file : (Iterable<Path>) files::iterator) {
            Path to = copy.resolve(from.relativize(file).toString());
            if (Files.isDirectory(file)) {
              Files.createDirectories(to);
            } else {
              Files.copy(file, to, StandardCopyOption.REPLACE_EXISTING);
            }
          }
        }
      }
      return copy;
    } catch (IOException e) {
      throw new UncheckedIOException(e);
    }
  }

  /** A drawn face: its 24 x 24 model window, enlarged by the scale, has its corner at (x, y). */
  public record Face(float x, float y, float scale) {
    public float centerX() {
      return x + 12 * scale;
    }

    public float centerY() {
      return y + 12 * scale;
    }

    public float size() {
      return 24 * scale;
    }
  }

  /** A photo as an opaque grey bitmap, with its faces. */
  public record Photo(Bitmap bitmap, List<Face> faces) {}

  private FaceSamples() {}

  /** Reads a grey PGM file whose comment lines "# face x y scale" name its faces. */
  public static Photo read(Path file) throws IOException {
    byte[] bytes = Files.readAllBytes(file);
    List<Face> faces = new ArrayList<>();
    List<Integer> numbers = new ArrayList<>();
    int at = 0;
    while (numbers.size() < 3) {  // width, height and the largest value
      int end = at;
      while (bytes[end] != '\n') end++;
      String line = new String(bytes, at, end - at, StandardCharsets.US_ASCII);
      at = end + 1;
      if (line.startsWith("# face ")) {
        String[] parts = line.substring(7).split(" ");
        float x = Float.parseFloat(parts[0]);
        float y = Float.parseFloat(parts[1]);
        faces.add(new Face(x, y, Float.parseFloat(parts[2])));
      } else if (!line.startsWith("P5")) {
        for (String part : line.trim().split(" ")) numbers.add(Integer.parseInt(part));
      }
    }
    int width = numbers.get(0);
    int height = numbers.get(1);
    Bitmap bitmap = Bitmap.createBitmap(width, height, Bitmap.Config.ARGB_8888);
    for (int y = 0; y < height; y++) {
      for (int x = 0; x < width; x++) {
        int grey = bytes[at + y * width + x] & 0xFF;
        bitmap.setPixel(x, y, 0xFF000000 | grey << 16 | grey << 8 | grey);
      }
    }
    return new Photo(bitmap, faces);
  }
}
