package pictor;

import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import android.content.Context;
import android.graphics.Bitmap;
import com.velmor.android.apps.quillmark.nativebridge.NativeRenderer;
import com.velmor.android.apps.quillmark.renderer.PipelineParams;
import java.awt.Graphics2D;
import java.awt.RenderingHints;
import java.awt.image.BufferedImage;
import java.io.File;
import java.util.ArrayList;
import java.util.List;
import javax.imageio.ImageIO;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.Test;
import samples.pictor.editor.EditorSamples;
import samples.pictor.faces.FaceSamples;
import support.HostLog;

/** The automatic values of real photos, found by the editor with the face modules of the assets. */
class RealPhotoEstimatesTest {
  /** The photos of the imaging package of packages.txt, as PNG files. */
  private static final File IMAGING_PHOTOS = new File("/usr/lib/python3/dist-packages/skimage/data");

  private final Context context = EditorSamples.context(FaceSamples.ASSETS);
  private final List<NativeRenderer> editors = new ArrayList<>();
  private final HostLog log = new HostLog();

  @AfterEach
  void disposeOfEditors() {
    editors.forEach(NativeRenderer::dispose);
  }

  private static BufferedImage photo(String name) throws Exception {
    return ImageIO.read(new File(IMAGING_PHOTOS, name));
  }

  /** The photo at another size, as a camera of that size would take it. */
  private static BufferedImage resized(BufferedImage photo, int width, int height) {
    BufferedImage resized = new BufferedImage(width, height, BufferedImage.TYPE_INT_RGB);
    Graphics2D graphics = resized.createGraphics();
    graphics.setRenderingHint(
        RenderingHints.KEY_INTERPOLATION, RenderingHints.VALUE_INTERPOLATION_BILINEAR);
    graphics.drawImage(photo, 0, 0, width, height, null);
    graphics.dispose();
    return resized;
  }

  private static Bitmap bitmap(BufferedImage image) {
    Bitmap bitmap =
        Bitmap.createBitmap(image.getWidth(), image.getHeight(), Bitmap.Config.ARGB_8888);
    for (int y = 0; y < image.getHeight(); y++) {
      for (int x = 0; x < image.getWidth(); x++) bitmap.setPixel(x, y, image.getRGB(x, y));
    }
    return bitmap;
  }

  /** A new photo, without an edit list, whose faces the editor looks for. */
  private NativeRenderer openNew(Bitmap photo) {
    NativeRenderer editor = new NativeRenderer();
    editors.add(editor);
    editor.allocate();
    editor.initializeEditList(new byte[0], true);
    assertTrue(editor.initializeImage(context, photo).jniInitializationSuccess);
    assertTrue(editor.computeEditingData(true));
    return editor;
  }

  @Test
  void veryFlatAndTallPhotosGetTheirEstimates() throws Exception {
    BufferedImage coffee = photo("coffee.png");
    int[][] sizes = {{3000, 20}, {3000, 24}, {8000, 40}, {20, 3000}, {40, 8000}};
    for (int[] size : sizes) {
      String name = size[0] + " x " + size[1];
      NativeRenderer editor = openNew(bitmap(resized(coffee, size[0], size[1])));
      assertNotNull(editor.getAdjustmentsAutoParams(new PipelineParams()), name);
      assertNotNull(editor.getCropAndRotateAutoParams(new PipelineParams()), name);
    }
    assertTrue(!log.contains("failed"), String.join("\n", log.lines()));
  }
}
