package com.velmor.android.tts.network;

/**
 * Decodes the raw Speex frames of a network voice. Threads may share a handle: their calls take
 * turns, each going on from where the last left the stream.
 */
public final class BufferedSpeexDecoder {
  private BufferedSpeexDecoder() {}

  /** Returns the handle of a decoder, or 0 for a rate other than 8000, 16000 and 32000 Hz. */
  public static native long native_start(int sampleRate);

  /**
   * Decodes the stream's next frames to 16-bit little-endian samples at the start of the output,
   * and returns their size in bytes. Returns -1, and decodes nothing, unless the range is whole
   * frames within the input and the samples fit the output size.
   */
  public static native int native_getChunk(
      long handle, byte[] input, int offset, int length, byte[] output, int outputSize);

  /** In samples. */
  public static native int native_getOutputFrameSize(long handle);

  /** In bytes. */
  public static native int native_getInputFrameSize(long handle);

  public static native void native_destroy(long handle);
}
