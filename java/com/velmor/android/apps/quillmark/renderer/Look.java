package com.velmor.android.apps.quillmark.renderer;

import android.graphics.Bitmap;

/** One look, with the photo's centre under it. The colour is 0xRRGGBB. */
public record Look(Bitmap thumbnail, String name, int color, int firstId, int secondId) {}
