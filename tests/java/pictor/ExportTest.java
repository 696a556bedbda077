package pictor;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import android.content.res.AssetManager;
import android.graphics.Bitmap;
import com.velmor.android.apps.kelvra.bitmaputil.BitmapUtil;
import com.velmor.android.apps.kelvra.collage.MixNativeCore;
import com.velmor.kelvra.curation.android.common.animation.NativeGif;
import java.awt.image.BufferedImage;
import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import javax.imageio.ImageIO;
import javax.imageio.ImageReader;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.w3c.dom.Node;
import support.HostLog;

class ExportTest {
  private static final int ORANGE = 0xFFFF8200;

  @BeforeAll
  static void load() {
    System.loadLibrary("pictor");
  }

  @Test
  void compressingKeepsTheColoursOfBothFileAndBitmap() throws Exception {
    Bitmap bitmap = Bitmap.createPadded(33, 21, Bitmap.Config.ARGB_8888, 12);
    bitmap.eraseColor(ORANGE);
    BufferedImage decoded =
        ImageIO.read(new ByteArrayInputStream(BitmapUtil.nativeCompress(bitmap, 95)));
    assertEquals(33, decoded.getWidth());
    for (int shift = 0; shift < 24; shift += 8) {
      assertEquals(ORANGE >> shift & 255, decoded.getRGB(32, 20) >> shift & 255, 2);
    }
    assertTrue(bitmap.sameAs(solid(33, 21, ORANGE)));
    assertFalse(bitmap.isLocked());
  }

  @Test
  void bitmapsThatCannotBeEncodedAreRefused() {
    HostLog log = new HostLog();
    Bitmap wrongFormat = Bitmap.createBitmap(4, 4, Bitmap.Config.RGB_565);
    Bitmap tooWide = solid(65536, 1, ORANGE);
    assertNull(BitmapUtil.nativeCompress(wrongFormat, 90));
    assertTrue(log.contains("nativeCompress: the bitmap is in format 4, not RGBA_8888."));
    assertEquals(0, BitmapUtil.nativeCompress(tooWide, 90).length);
    assertThrows(IllegalArgumentException.class, () -> BitmapUtil.nativeCompress(null, 90));
    for (Bitmap bitmap : new Bitmap[] {wrongFormat, tooWide, null}) {
      assertEquals(0, NativeGif.encodeImage(bitmap, 0, 1, 0, 0, false, false, 0).length);
    }
  }

  @Test
  void joinedFramesAreOneAnimation() throws Exception {
    int[] colours = {ORANGE, 0xFF0000FF, 0x00000000};
    ByteArrayOutputStream file = new ByteArrayOutputStream();
    for (int i = 0; i < colours.length; i++) {
      file.write(NativeGif.encodeImage(solid(9, 5, colours[i]), i, 3, 40, 2, false, true, 0));
    }
    ImageReader reader = ImageIO.getImageReadersByFormatName("gif").next();
    reader.setInput(ImageIO.createImageInputStream(new ByteArrayInputStream(file.toByteArray())));
    assertEquals(3, reader.getNumImages(true));
    for (int i = 0; i < colours.length; i++) {
      assertEquals(colours[i], reader.read(i).getRGB(8, 4));
    }
  }

  @Test
  void delaysAreStoredInWholeHundredthsRoundedDown() throws Exception {
    int[][] hundredthsOfMillis = {{0, 0}, {8, 0}, {10, 1}, {15, 1}, {1999, 199}};
    for (int[] c : hundredthsOfMillis) {
      byte[] file = NativeGif.encodeImage(solid(4, 4, ORANGE), 0, 1, c[0], 0, false, false, 0);
      ImageReader reader = ImageIO.getImageReadersByFormatName("gif").next();
      reader.setInput(ImageIO.createImageInputStream(new ByteArrayInputStream(file)));
      Node tree = reader.getImageMetadata(0).getAsTree("javax_imageio_gif_image_1.0");
      List<String> delays = new ArrayList<>();
      for (Node node = tree.getFirstChild(); node != null; node = node.getNextSibling()) {
        if (node.getNodeName().equals("GraphicControlExtension")) {
          delays.add(node.getAttributes().getNamedItem("delayTime").getNodeValue());
        }
      }
      assertEquals(List.of(String.valueOf(c[1])), delays, c[0] + " ms");
    }
  }

  @Test
  void collageInputSizesFollowTheLargestCell() {
    assertEquals(1966, MixNativeCore.computeMaxSizeForInput(2, 2048));
    for (int count : new int[] {9, 10, 1, -1}) {
      assertEquals(800, MixNativeCore.computeMaxSizeForInput(count, 2048));
    }
  }

  @Test
  void aCollageNeedsItsModelAndACanvasThatFits(@TempDir Path folder) throws Exception {
    HostLog log = new HostLog();
    AssetManager assets = new AssetManager(folder);
    Bitmap[] bitmaps = {solid(8, 8, ORANGE), null};
    assertNull(MixNativeCore.createCollage(null, bitmaps, assets, 2, 100, 100));
    assertTrue(log.contains("AAssetManager_open failed."));

    Path models = Files.createDirectory(folder.resolve("face_detection"));
    Files.writeString(models.resolve("DIRurez_505_frontalonly.emd"), "no model");
    assertNull(MixNativeCore.createCollage(null, null, assets, 2, 100, 100));
    Bitmap[] readable = {solid(8, 8, ORANGE), solid(8, 8, ORANGE)};
    for (int threadCount : new int[] {2, 0, -1}) {
      assertNull(MixNativeCore.createCollage(null, readable, assets, threadCount, 100, 100));
    }
    assertTrue(log.contains("Face detection failed"));

    // Sides that a JPEG holds may still ask for more canvas than a device has: 65500 x 65500 is
    // 17 GB. Each is refused before the pictures are read.
    int[][] sizes = {{70_000, 100}, {100, 0}, {-1, 100}, {65_500, 65_500}, {8193, 8192}};
    for (int[] size : sizes) {
      assertNull(MixNativeCore.createCollage(null, readable, assets, 2, size[0], size[1]));
      assertTrue(log.contains("A collage of " + size[0] + " x " + size[1] + " pixels cannot"));
    }
    // The largest canvas gets as far as looking for faces.
    assertNull(MixNativeCore.createCollage(null, readable, assets, 2, 65_500, 1024));
    assertFalse(log.contains("A collage of 65500 x 1024 pixels"));
  }

  private static Bitmap solid(int width, int height, int colour) {
    Bitmap bitmap = Bitmap.createBitmap(width, height, Bitmap.Config.ARGB_8888);
    bitmap.eraseColor(colour);
    return bitmap;
  }
}
