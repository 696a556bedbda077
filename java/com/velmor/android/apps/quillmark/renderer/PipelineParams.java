package com.velmor.android.apps.quillmark.renderer;

/** Every slider, geometry and preview value of one edited photo. A new one changes nothing. */
public final class PipelineParams {
  // The first generation's tone sliders, from -1 to 1.
  public float lightStrength;
  public float colorStrength;

  // The second generation's, from -2 to 2. Edit lists do not store brightness and midtones.
  public float exposure;
  public float brightness;
  public float contrast;
  public float highlights;
  public float midtones;
  public float shadows;
  public float blackPoint;
  public float saturation;
  public float temperature;
  public float tint;
  public float saturationSkinTone;
  public float saturationDeepBlue;

  /** Local contrast, from 0 to 1. */
  public float popStrength;

  // The strength runs from -1 to 0, and the centre is in fractions of the cropped photo.
  public float vignetteStrength;
  public float vignetteCenterX = 0.5f;
  public float vignetteCenterY = 0.5f;

  // Look 0 is none. The intensity runs from 0 to 1.
  public int look;
  public float lookIntensity = 0.5f;

  // In radians, clockwise: whole quarter turns, and up to an eighth of a turn either way.
  public float rotateAngle;
  public float straightenAngle;

  // In fractions of the largest upright frame that the turned and straightened photo covers.
  public float cropLeft;
  public float cropTop;
  public float cropRight = 1;
  public float cropBottom = 1;

  // The rest is for the preview only.

  public boolean outsideCropTool = true;
  public float cropAngle;
  public float ruleOfThirdsOpacity;
  public int ruleOfThirdsCount = 3;
  public float bannerOpacity;

  public float zoomScale = 1;
  public float zoomCenterX = 0.5f;
  public float zoomCenterY = 0.5f;

  // In pixels of the surface.
  public float marginLeft;
  public float marginTop;
  public float marginRight;
  public float marginBottom;

  // The position is in fractions of the surface.
  public boolean easterEggShow;
  public float easterEggX;
  public float easterEggY;
  public float easterEggAngle;
  public int easterEggFrame;
}
