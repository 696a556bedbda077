package pictor;

import static org.junit.jupiter.api.Assertions.assertEquals;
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
import support.EditListFaces;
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

  /** An editor of the photo, ready to edit. Without an edit list it looks for the faces. */
  private NativeRenderer open(Bitmap photo, byte[] editList) {
    NativeRenderer editor = new NativeRenderer();
    editors.add(editor);
    editor.allocate();
    editor.initializeEditList(editList, true);
    assertTrue(editor.initializeImage(context, photo).jniInitializationSuccess);
    assertTrue(editor.computeEditingData(true));
    return editor;
  }

  /** The photo as a grey one of the camera's, with the luma weights of common converters. */
  private static BufferedImage grey(BufferedImage photo) {
    BufferedImage grey =
        new BufferedImage(photo.getWidth(), photo.getHeight(), BufferedImage.TYPE_INT_RGB);
    for (int y = 0; y < photo.getHeight(); y++) {
      for (int x = 0; x < photo.getWidth(); x++) {
        int rgb = photo.getRGB(x, y);
        int level = ((rgb >> 16 & 255) * 77 + (rgb >> 8 & 255) * 150 + (rgb & 255) * 29 + 128) >> 8;
        grey.setRGB(x, y, level * 0x010101);
      }
    }
    return grey;
  }

  private static boolean isGrey(Bitmap bitmap) {
    for (int y = 0; y < bitmap.getHeight(); y++) {
      for (int x = 0; x < bitmap.getWidth(); x++) {
        int pixel = bitmap.getPixel(x, y);
        if ((pixel >> 16 & 255) != (pixel & 255) || (pixel >> 8 & 255) != (pixel & 255))
          return false;
      }
    }
    return true;
  }

  /**
   * A face without skin colour tells nothing of its skin: the grey copy of a portrait gets the
   * light of its colour original before that is fitted to the skin.
   */
  @Test
  void aGreyPortraitGetsTheLightOfItsColourOriginalAndStaysGrey() throws Exception {
    BufferedImage portrait = photo("astronaut.png");
    PipelineParams colour =
        open(bitmap(portrait), EditorSamples.listWithoutFaces())
            .getAdjustmentsAutoParams(new PipelineParams());
    Bitmap greyPortrait = bitmap(grey(portrait));
    NativeRenderer editor = open(greyPortrait, new byte[0]);
    assertEquals(1, EditListFaces.boxes(editor.getEditListBytes(), greyPortrait).size());
    PipelineParams params = editor.getAdjustmentsAutoParams(new PipelineParams());
    assertEquals(colour.lightStrength, params.lightStrength, 0.05);
    assertEquals(colour.popStrength, params.popStrength, 0.05);
    assertTrue(isGrey(editor.computeResultImage(params, false)));
    // A grey photo of the package, under its own estimates and a strong vignette.
    NativeRenderer camera = open(bitmap(photo("camera.png")), new byte[0]);
    PipelineParams cameraParams = camera.getAdjustmentsAutoParams(new PipelineParams());
    cameraParams.vignetteStrength = -0.8f;
    assertTrue(isGrey(camera.computeResultImage(cameraParams, false)));
  }

  @Test
  void veryFlatAndTallPhotosGetTheirEstimates() throws Exception {
    BufferedImage coffee = photo("coffee.png");
    int[][] sizes = {{3000, 20}, {3000, 24}, {8000, 40}, {20, 3000}, {40, 8000}, {16000, 16}};
    for (int[] size : sizes) {
      String name = size[0] + " x " + size[1];
      NativeRenderer editor = open(bitmap(resized(coffee, size[0], size[1])), new byte[0]);
      assertNotNull(editor.getAdjustmentsAutoParams(new PipelineParams()), name);
      PipelineParams crop = editor.getCropAndRotateAutoParams(new PipelineParams());
      assertNotNull(crop, name);
      // A strip of one row in the low-resolution image has nothing to trim.
      float kept = (crop.cropRight - crop.cropLeft) * (crop.cropBottom - crop.cropTop);
      assertTrue(size[1] == 16 ? kept == 1 : kept >= 0.25, name + " keeps " + kept);
    }
    // The vignette's box filter takes no copy as flat or as tall as these: the only failures.
    List<String> failures =
        log.lines().stream()
            .filter(line -> line.contains("failed"))
            .filter(
                line ->
                    !line.contains("ComputeVignetteScore failed at ")
                        && !line.contains("EstimateVignetteParams failed at ComputeVignetteScore.")
                        && !line.contains("Vignette parameter estimation failed"))
            .toList();
    assertTrue(failures.isEmpty(), String.join("\n", failures));
  }

  /**
   * Photos without a horizon, and copies of them turned by a few degrees: no line to level, so no
   * straightening, and a crop that keeps most of each. The cameraman's empty sky is trimmed.
   */
  @Test
  void photosWithoutAHorizonAreNotStraightenedAndKeepMostOfThemselves() throws Exception {
    for (String name : new String[] {"chelsea.png", "coffee.png", "astronaut.png", "horse.png"}) {
      for (double degrees : new double[] {0, 3, -5}) {
        NativeRenderer editor = open(bitmap(turned(photo(name), degrees)), noFaces());
        PipelineParams params = editor.getCropAndRotateAutoParams(new PipelineParams());
        String photo = name + " turned by " + degrees;
        assertEquals(0, params.straightenAngle, photo);
        assertTrue((params.cropRight - params.cropLeft) * (params.cropBottom - params.cropTop) > 0.85,
            photo);
      }
    }
    PipelineParams camera = open(bitmap(photo("camera.png")), noFaces())
        .getCropAndRotateAutoParams(new PipelineParams());
    assertEquals(0, camera.straightenAngle);
    assertEquals(0.094, camera.cropTop, 0.005);
    assertEquals(List.of(0f, 1f, 1f), List.of(camera.cropLeft, camera.cropRight, camera.cropBottom));
  }

  private static byte[] noFaces() {
    return EditorSamples.listWithoutFaces();
  }

  /**
   * The photo turned clockwise by that many degrees, cut to the largest rectangle of its shape
   * that the turned photo covers.
   */
  private static BufferedImage turned(BufferedImage photo, double degrees) {
    int width = photo.getWidth();
    int height = photo.getHeight();
    double angle = Math.toRadians(Math.abs(degrees));
    double zoom =
        Math.cos(angle) + Math.max((double) width / height, (double) height / width) * Math.sin(angle);
    BufferedImage turned =
        new BufferedImage((int) (width / zoom), (int) (height / zoom), BufferedImage.TYPE_INT_RGB);
    Graphics2D graphics = turned.createGraphics();
    graphics.setRenderingHint(
        RenderingHints.KEY_INTERPOLATION, RenderingHints.VALUE_INTERPOLATION_BILINEAR);
    graphics.translate(turned.getWidth() / 2.0, turned.getHeight() / 2.0);
    graphics.rotate(Math.toRadians(degrees));
    graphics.drawImage(photo, -width / 2, -height / 2, null);
    graphics.dispose();
    return turned;
  }
}
