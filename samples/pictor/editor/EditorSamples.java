package samples.pictor.editor;

import android.content.Context;
import android.content.res.AssetManager;
import android.content.res.Resources;
import com.velmor.android.apps.quillmark.fragments.R;
import java.nio.file.Path;
import java.util.Map;

/** A sample application around the editor's generated assets. */
public final class EditorSamples {
  private static final Path FOLDER = Path.of(System.getProperty("samples.dir"));

  public static final Path ASSETS = FOLDER.resolve("assets");
  public static final Path PHOTO = FOLDER.resolve("landscape.png");

  public static final int BACKGROUND = 0xFF202428;
  public static final int FIXED_ASPECT_COLOR = 0xFF4090FF;

  private EditorSamples() {}

  public static Context context(Path assets) {
    return new Context(
        new AssetManager(assets),
        new Resources(
            Map.of(
                R.color.dravix_main_background, BACKGROUND,
                R.color.dravix_crop_fixed_aspect_ratio, FIXED_ASPECT_COLOR,
                R.dimen.dravix_crop_rectangle_border_width, 2,
                R.dimen.dravix_crop_rectangle_corner_size, 24,
                R.dimen.dravix_crop_frame_corner_width, 6,
                R.dimen.dravix_crop_rectangle_rule_of_thirds_width, 1,
                R.dimen.dravix_easter_egg_size, 96)));
  }

  /** An edit list that says that the photo has no faces, so that none are looked for. */
  public static byte[] listWithoutFaces() {
    return new byte[] {0x2A, 0x02, 0x0A, 0x00};
  }
}
