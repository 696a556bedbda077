package host;

import static org.junit.jupiter.api.Assertions.assertEquals;

import android.graphics.Bitmap;
import java.io.ByteArrayOutputStream;
import java.nio.ByteBuffer;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.zip.Inflater;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

class BitmapFilesTest {
  private static final Path PHOTOS = Path.of(System.getProperty("photos.dir"));

  /** Real photographs in grey, grey with alpha, colour and colour with alpha. */
  @ParameterizedTest
  @ValueSource(strings = {"box.png", "basketball1.png", "mask.png", "pic1.png", "cards.png"})
  void readsTheLevelsThatTheFileStores(String name) throws Exception {
    Path file = PHOTOS.resolve(name);
    int[][] expected = decodePng(Files.readAllBytes(file));
    Bitmap bitmap = BitmapFiles.read(file);
    assertEquals(expected[0].length, bitmap.getWidth());
    assertEquals(expected.length, bitmap.getHeight());
    for (int y = 0; y < bitmap.getHeight(); y++) {
      for (int x = 0; x < bitmap.getWidth(); x++) {
        int pixel = bitmap.getPixel(x, y);
        if (pixel != expected[y][x]) {
          assertEquals(
              Integer.toHexString(expected[y][x]), Integer.toHexString(pixel), x + ", " + y);
        }
      }
    }
  }

  /**
   * An 8-bit PNG without interlacing or palette, decoded by hand, as ARGB pixels row by row:
   * colour type 0 is grey, 2 colour, 4 grey with alpha and 6 colour with alpha.
   */
  private static int[][] decodePng(byte[] file) throws Exception {
    ByteBuffer in = ByteBuffer.wrap(file);
    in.position(8);
    int width = 0;
    int height = 0;
    int channels = 0;
    ByteArrayOutputStream compressed = new ByteArrayOutputStream();
    while (in.remaining() >= 12) {
      int length = in.getInt();
      String type = new String(file, in.position(), 4, StandardCharsets.US_ASCII);
      int data = in.position() + 4;
      if (type.equals("IHDR")) {
        width = in.getInt(data);
        height = in.getInt(data + 4);
        assertEquals(8, file[data + 8], "bit depth");
        channels = new int[] {1, 0, 3, 0, 2, 0, 4}[file[data + 9]];
        assertEquals(0, file[data + 12], "interlacing");
      } else if (type.equals("IDAT")) {
        compressed.write(file, data, length);
      }
      in.position(data + length + 4);
    }
    int stride = width * channels;
    byte[] raw = new byte[(stride + 1) * height];
    Inflater inflater = new Inflater();
    inflater.setInput(compressed.toByteArray());
    for (int done = 0; done < raw.length; ) done += inflater.inflate(raw, done, raw.length - done);

    int[][] rows = new int[height][stride];
    int[][] pixels = new int[height][width];
    for (int y = 0; y < height; y++) {
      int filter = raw[y * (stride + 1)];
      for (int i = 0; i < stride; i++) {
        int left = i >= channels ? rows[y][i - channels] : 0;
        int up = y > 0 ? rows[y - 1][i] : 0;
        int upLeft = i >= channels && y > 0 ? rows[y - 1][i - channels] : 0;
        int predicted =
            switch (filter) {
              case 0 -> 0;
              case 1 -> left;
              case 2 -> up;
              case 3 -> (left + up) / 2;
              default -> paeth(left, up, upLeft);
            };
        rows[y][i] = (raw[y * (stride + 1) + 1 + i] + predicted) & 0xFF;
      }
      for (int x = 0; x < width; x++) {
        int[] s = new int[channels];
        for (int c = 0; c < channels; c++) s[c] = rows[y][x * channels + c];
        int alpha = channels % 2 == 0 ? s[channels - 1] : 255;
        int rgb = channels < 3 ? s[0] * 0x010101 : s[0] << 16 | s[1] << 8 | s[2];
        pixels[y][x] = alpha << 24 | rgb;
      }
    }
    return pixels;
  }

  private static int paeth(int left, int up, int upLeft) {
    int estimate = left + up - upLeft;
    int toLeft = Math.abs(estimate - left);
    int toUp = Math.abs(estimate - up);
    int toUpLeft = Math.abs(estimate - upLeft);
    if (toLeft <= toUp && toLeft <= toUpLeft) return left;
    return toUp <= toUpLeft ? up : upLeft;
  }
}
