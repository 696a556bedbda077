package demo;

import android.content.Context;
import android.graphics.Bitmap;
import com.velmor.android.apps.kelvra.bitmaputil.BitmapUtil;
import com.velmor.android.apps.quillmark.nativebridge.NativeRenderer;
import com.velmor.android.apps.quillmark.renderer.PipelineParams;
import host.BitmapFiles;
import host.OffscreenSurface;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import samples.pictor.editor.EditorSamples;

/**
 * Enhances a photo automatically, saves it as a JPEG file, and shows it in the crop tool. Option:
 * {@code --photo FILE}.
 */
final class EditorStep {
  private static final int VIEW_WIDTH = 900;
  private static final int VIEW_HEIGHT = 700;
  private static final int JPEG_QUALITY = 90;

  static void run(Demo demo) throws IOException {
    Context context = EditorSamples.context(EditorSamples.ASSETS);
    Bitmap photo = BitmapFiles.read(Path.of(demo.option("photo", EditorSamples.PHOTO.toString())));
    BitmapFiles.writePng(photo, demo.output.resolve("photo_before.png"));

    NativeRenderer editor = new NativeRenderer();
    editor.allocate();
    try {
      editor.initializeEditList(EditorSamples.listWithoutFaces(), true);
      require(editor.initializeImage(context, photo).jniInitializationSuccess);
      require(editor.computeEditingData(true));
      PipelineParams params =
          editor.getCropAndRotateAutoParams(editor.getAdjustmentsAutoParams(new PipelineParams()));

      Bitmap result = editor.computeResultImage(params, false);
      require(result != null);
      BitmapFiles.writePng(result, demo.output.resolve("photo_after.png"));
      byte[] jpeg = BitmapUtil.nativeCompress(result, JPEG_QUALITY);
      require(jpeg != null && jpeg.length > 0);
      Files.write(demo.output.resolve("photo_after.jpg"), jpeg);
      System.out.printf(
          "Editor: light %.2f, colour %.2f, pop %.2f, straightened by %.1f degrees%n",
          params.lightStrength,
          params.colorStrength,
          params.popStrength,
          Math.toDegrees(params.straightenAngle));

      Bitmap view = cropView(editor, context, photo, params);
      BitmapFiles.writePng(view, demo.output.resolve("photo_crop_view.png"));
    } finally {
      editor.dispose();
    }
  }

  private static Bitmap cropView(
      NativeRenderer editor, Context context, Bitmap photo, PipelineParams params) {
    params.outsideCropTool = false;
    params.ruleOfThirdsOpacity = 0.6f;
    params.marginLeft = params.marginTop = params.marginRight = params.marginBottom = 70;
    try (OffscreenSurface surface = new OffscreenSurface(VIEW_WIDTH, VIEW_HEIGHT)) {
      editor.surfaceCreated(context);
      require(editor.surfaceChanged(VIEW_WIDTH, VIEW_HEIGHT));
      require(editor.setGPUInputImage(photo, 0, 0));
      require(editor.setPipelineParams(params));
      require(editor.drawFrame());
      return editor.getScreenShot();
    }
  }

  private static void require(boolean succeeded) {
    if (!succeeded) {
      throw new Demo.StepFailed("The editor failed; its log says why");
    }
  }
}
