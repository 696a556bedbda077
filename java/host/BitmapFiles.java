package host;

import android.graphics.Bitmap;
import java.awt.color.ColorSpace;
import java.awt.image.BufferedImage;
import java.awt.image.ColorModel;
import java.awt.image.Raster;
import java.io.IOException;
import java.nio.file.Path;
import javax.imageio.ImageIO;

/** Picture files as bitmaps, in place of the platform's codecs. */
public final class BitmapFiles {
  private BitmapFiles() {}

  /** The picture's stored levels, grey ones as three equal channels. */
  public static Bitmap read(Path file) throws IOException {
    BufferedImage image = ImageIO.read(file.toFile());
    if (image == null) {
      throw new IOException(file + " is not a picture in a known format");
    }
    Bitmap bitmap =
        Bitmap.createBitmap(image.getWidth(), image.getHeight(), Bitmap.Config.ARGB_8888);
    boolean grey = image.getColorModel().getColorSpace().getType() == ColorSpace.TYPE_GRAY;
    for (int y = 0; y < bitmap.getHeight(); y++) {
      for (int x = 0; x < bitmap.getWidth(); x++) {
        bitmap.setPixel(x, y, grey ? greyPixel(image, x, y) : image.getRGB(x, y));
      }
    }
    return bitmap;
  }

  /**
   * A grey pixel as it is stored. getRGB would take the levels as linear light and brighten them
   * into sRGB (128 becomes 188), but the files store them as they are shown.
   */
  private static int greyPixel(BufferedImage image, int x, int y) {
    ColorModel model = image.getColorModel();
    Raster raster = image.getRaster();
    int level = toByte(raster.getSample(x, y, 0), model.getComponentSize(0));
    int alpha =
        model.hasAlpha() ? toByte(raster.getSample(x, y, 1), model.getComponentSize(1)) : 255;
    return alpha << 24 | level * 0x010101;
  }

  /** A sample of that many bits as a byte, rounded. */
  private static int toByte(int sample, int bits) {
    int largest = (1 << bits) - 1;
    return (sample * 255 + largest / 2) / largest;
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
