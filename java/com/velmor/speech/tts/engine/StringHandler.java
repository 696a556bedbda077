package com.velmor.speech.tts.engine;

import static java.nio.charset.StandardCharsets.UTF_8;

import java.text.Normalizer;

/** Unicode normalisation of UTF-8 text, which the engine calls from any of its threads. */
public final class StringHandler {
  private StringHandler() {}

  public static byte[] normalizeNFC(byte[] text) {
    return normalize(text, Normalizer.Form.NFC);
  }

  public static byte[] normalizeNFKC(byte[] text) {
    return normalize(text, Normalizer.Form.NFKC);
  }

  private static byte[] normalize(byte[] text, Normalizer.Form form) {
    return Normalizer.normalize(new String(text, UTF_8), form).getBytes(UTF_8);
  }
}
