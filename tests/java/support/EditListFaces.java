package support;

import android.graphics.Bitmap;
import java.util.ArrayList;
import java.util.List;

/** The face boxes that an edit list stores. */
public final class EditListFaces {
  private EditListFaces() {}

  /** Each box as x1, y1, x2, y2, in pixels of the photo that the list belongs to. */
  public static List<double[]> boxes(byte[] editList, Bitmap photo) {
    Wire faceData = Wire.of(editList).get(5).get(1);
    double scaleX = (double) photo.getWidth() / faceData.number(2);
    double scaleY = (double) photo.getHeight() / faceData.number(3);
    List<double[]> boxes = new ArrayList<>();
    for (Wire face : faceData.all(4)) {
      Wire box = face.get(2);
      boxes.add(
          new double[] {
            box.get(1).number(1) * scaleX, box.get(1).number(2) * scaleY,
            box.get(2).number(1) * scaleX, box.get(2).number(2) * scaleY
          });
    }
    return boxes;
  }
}
