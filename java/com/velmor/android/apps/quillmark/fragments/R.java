package com.velmor.android.apps.quillmark.fragments;

/** The identifiers of the resources that style the preview. */
public final class R {
  public static final class color {
    public static final int dravix_main_background = 0x7f010000;
    public static final int dravix_crop_fixed_aspect_ratio = 0x7f010001;
  }

  public static final class dimen {
    public static final int dravix_crop_rectangle_border_width = 0x7f020000;
    public static final int dravix_crop_rectangle_corner_size = 0x7f020001;
    public static final int dravix_crop_frame_corner_width = 0x7f020002;
    public static final int dravix_crop_rectangle_rule_of_thirds_width = 0x7f020003;
    public static final int dravix_easter_egg_size = 0x7f020004;
  }
}
