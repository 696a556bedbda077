package demo;

import com.velmor.speech.tts.engine.AbstractTtsController;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;

/**
 * Speaks a sentence ({@code --sentence}, by default "I have 42 cats") with the sample HMM voice
 * and writes it to speech.wav.
 */
final class SpeechStep {
  private static final class Controller extends AbstractTtsController {
    Controller() {
      super(null);
    }
  }

  // ReadStatus values.
  private static final long READ_STATUS_ERROR = -1;
  private static final long READ_STATUS_END_OF_STREAM = 0;

  static void run(Demo demo) throws IOException {
    String pipeline = Files.readString(demo.samples.resolve("hmm_voice/pipeline.txt"));
    String sentence = demo.option("sentence", "I have 42 cats");
    Controller controller = new Controller();
    long handle = controller.jniConstruct();
    try {
      if (!controller.jniInit(handle, pipeline, demo.samples.toString())) {
        throw new Demo.StepFailed("Speech: the sample HMM voice did not load (see the log)");
      }
      byte[] samples = speak(controller, handle, sentence);
      if (samples.length == 0) {
        throw new Demo.StepFailed("Speech: \"" + sentence + "\" gave no audio");
      }
      Path wav = demo.output.resolve("speech.wav");
      Files.write(wav, wave(samples, 16000));
      System.out.println("Speech: \"" + sentence + "\" in " + wav);
    } finally {
      controller.jniDelete(handle);
    }
  }

  /**
   * The samples of one request. The natives give null for a failed read, and the request's end is
   * an event whose read status says so; a failure throws, naming the sentence, since the reason is
   * in the library's log.
   */
  private static byte[] speak(Controller controller, long handle, String sentence)
      throws IOException {
    // Sentence { say { text } }, and a session in chunks of 1024 samples.
    byte[] text = message(1, sentence.getBytes(StandardCharsets.UTF_8));
    byte[] session = {0x10, 0x01, 0x18, (byte) 0x80, 0x08};
    long request = controller.jniSyncSetupBuffered(handle, message(1, text), session);
    if (request == 0) {
      throw new Demo.StepFailed("Speech: the voice refused \"" + sentence + "\" (see the log)");
    }
    ByteArrayOutputStream samples = new ByteArrayOutputStream();
    try {
      while (true) {
        byte[] event = controller.jniSyncReadBuffered(handle, request);
        if (event == null || readStatusOf(event) == READ_STATUS_ERROR) {
          throw new Demo.StepFailed(
              "Speech: the voice failed to speak \"" + sentence + "\" (see the log)");
        }
        samples.write(audioOf(event));
        if (readStatusOf(event) == READ_STATUS_END_OF_STREAM) {
          return samples.toByteArray();
        }
      }
    } finally {
      controller.jniSyncFinalizeBuffered(request);
    }
  }

  /** A length-delimited field. */
  private static byte[] message(int field, byte[] value) {
    ByteArrayOutputStream out = new ByteArrayOutputStream();
    out.write(field << 3 | 2);
    writeVarint(out, value.length);
    out.writeBytes(value);
    return out.toByteArray();
  }

  private static void writeVarint(ByteArrayOutputStream out, long value) {
    while (value >= 0x80) {
      out.write((int) (value & 0x7F) | 0x80);
      value >>>= 7;
    }
    out.write((int) value);
  }

  private static long readVarint(ByteBuffer in) {
    long value = 0;
    for (int shift = 0;; shift += 7) {
      byte b = in.get();
      value |= (long) (b & 0x7F) << shift;
      if (b >= 0)
        return value;
    }
  }

  /** The first value of field `number` of the message, or null. */
  private static ByteBuffer field(byte[] message, int number) {
    ByteBuffer in = ByteBuffer.wrap(message);
    while (in.hasRemaining()) {
      long tag = readVarint(in);
      int type = (int) tag & 7;
      int size = switch (type) {
        case 0 -> {
          int start = in.position();
          readVarint(in);
          int end = in.position();
          in.position(start);
          yield end - start;
        }
        case 1 -> 8;
        case 2 -> (int) readVarint(in);
        case 5 -> 4;
        default -> throw new IllegalArgumentException("Wire type " + type);
      };
      ByteBuffer value = in.slice(in.position(), size);
      in.position(in.position() + size);
      if (tag >> 3 == number) return value;
    }
    return null;
  }

  /** TtsControllerEvent.audio.samples, or nothing. */
  private static byte[] audioOf(byte[] event) {
    ByteBuffer audio = field(event, 4);
    if (audio == null) return new byte[0];
    byte[] bytes = new byte[audio.remaining()];
    audio.get(bytes);
    ByteBuffer samples = field(bytes, 1);
    if (samples == null) return new byte[0];
    byte[] out = new byte[samples.remaining()];
    samples.get(out);
    return out;
  }

  /** TtsControllerEvent.read_status, -1 when absent. */
  private static long readStatusOf(byte[] event) {
    ByteBuffer status = field(event, 5);
    return status == null ? -1 : readVarint(status);
  }

  /** A 16-bit mono WAV file around the samples. */
  private static byte[] wave(byte[] samples, int rate) {
    ByteBuffer out = ByteBuffer.allocate(44 + samples.length).order(ByteOrder.LITTLE_ENDIAN);
    out.put("RIFF".getBytes(StandardCharsets.US_ASCII)).putInt(36 + samples.length);
    out.put("WAVEfmt ".getBytes(StandardCharsets.US_ASCII)).putInt(16);
    out.putShort((short) 1).putShort((short) 1).putInt(rate).putInt(rate * 2);
    out.putShort((short) 2).putShort((short) 16);
    out.put("data".getBytes(StandardCharsets.US_ASCII)).putInt(samples.length).put(samples);
    return out.array();
  }
}
