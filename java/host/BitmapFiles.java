package host;

import android.graphics.Bitmap;
import java.awt.image.BufferedImage;
import java.io.IOException;
import java.nio.file.Path;
import javax.imageio.ImageIO;

/** Picture files as bitmaps, in place of the platform's codecs. */
public final class BitmapFiles {
  private BitmapFiles() {}

  public static Bitmap read(Path file) throws IOException {
    BufferedImage image = ImageIO.read(file.toFile());
    if (image == null) {
      throw new IOException(file + " is not a picture in a known format");
    }
    Bitmap bitmap =
        Bitmap.createBitmap(image.getWidth(), image.getHeight(), Bitmap.Config.ARGB_8888);
    for (int y = 0; y < bitmap.getHeight(); y++) {
      for (int x = 0; x < bitmap.getWidth(); x++) {
        bitmap.setPixel(x, y, image.getRGB(x, y));
      }
    }
    return bitmap;
  }

  public static void writePng(Bitmap bitmap, Path file) throws IOException {
    BufferedImage image =
        new BufferedImage(bitmap.getWidth(), bitmap.getHeight(), BufferedImage.TYPE_INT_ARGB);
    for (int y = 0; y < bitmap.getHeight(); y++) {
      for (int x = 0; x < bitmap.getWidth(); x++) {
        image.setRGB(x, y, bitmap.getPixel(x, y));
      }
    }
    ImageIO.write(image, "png", file.toFile());
  }
}
