package pictor;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;

import android.content.res.AssetManager;
import android.graphics.Bitmap;
import com.velmor.android.apps.kelvra.collage.MixNativeCore;
import java.awt.image.BufferedImage;
import java.io.ByteArrayInputStream;
import java.io.File;
import javax.imageio.ImageIO;
import org.junit.jupiter.api.Test;
import samples.pictor.faces.FaceSamples;

/** Collages of real photos, laid out around the faces that the collage's face module finds. */
class RealPhotoCollageTest {
  /** The photos of the imaging package of packages.txt, as PNG files. */
  private static final File IMAGING_PHOTOS = new File("/usr/lib/python3/dist-packages/skimage/data");

  static {
    System.loadLibrary("pictor");
  }

  private static Bitmap bitmap(BufferedImage image) {
    Bitmap bitmap =
        Bitmap.createBitmap(image.getWidth(), image.getHeight(), Bitmap.Config.ARGB_8888);
    for (int y = 0; y < image.getHeight(); y++) {
      for (int x = 0; x < image.getWidth(); x++) bitmap.setPixel(x, y, image.getRGB(x, y));
    }
    return bitmap;
  }

  private static boolean isWhite(BufferedImage image, int x, int y) {
    int pixel = image.getRGB(x, y);
    return (pixel >> 16 & 255) > 245 && (pixel >> 8 & 255) > 245 && (pixel & 255) > 245;
  }

  /** The gutter between the two cells: across the middle row when stacked, else the column. */
  private static String arrangement(byte[] jpeg) throws Exception {
    BufferedImage collage = ImageIO.read(new ByteArrayInputStream(jpeg));
    int width = collage.getWidth();
    int height = collage.getHeight();
    if (isWhite(collage, width / 4, height / 2) && isWhite(collage, 3 * width / 4, height / 2))
      return "stacked";
    if (isWhite(collage, width / 2, height / 4) && isWhite(collage, width / 2, 3 * height / 4))
      return "side by side";
    return "neither";
  }

  @Test
  void aPortraitsFaceSetsThePicturesSideBySideOnATallCanvasAndOnASquareOne() throws Exception {
    // An upright part of the astronaut photo, her face a third of its width, and a landscape.
    BufferedImage astronaut = ImageIO.read(new File(IMAGING_PHOTOS, "astronaut.png"));
    Bitmap[] photos = {
      bitmap(astronaut.getSubimage(128, 0, 300, 400)),
      bitmap(ImageIO.read(new File(IMAGING_PHOTOS, "coffee.png")))
    };
    AssetManager assets = new AssetManager(FaceSamples.ASSETS);
    byte[] tall = MixNativeCore.createCollage(null, photos, assets, 4, 800, 1200);
    assertNotNull(tall);
    assertEquals("side by side", arrangement(tall));
    byte[] square = MixNativeCore.createCollage(null, photos, assets, 4, 1000, 1000);
    assertNotNull(square);
    assertEquals("side by side", arrangement(square));
  }
}
