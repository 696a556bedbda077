package vocalis;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import org.junit.jupiter.api.Test;
import support.Wire;

/** The sample HMM voice, from text to audio events, as the application asks for speech. */
class HmmVoiceTest {
  static {
    System.loadLibrary("vocalis");
  }

  // Event types.
  private static final long PRONUNCIATIONS_READY = 1;
  private static final long AUDIO_BUFFER_READY = 2;
  private static final long AUDIO_FINISHED = 3;

  @Test
  void aSentenceComesBackAsAudioEvents() throws IOException {
    Path samples = Path.of(System.getProperty("samples.dir"));
    String pipeline = Files.readString(samples.resolve("hmm_voice/pipeline.txt"));
    Wire buffered = new Wire().add(2, 1).add(3, 1024);
    try (Engine engine = new Engine(null)) {
      assertTrue(engine.init(pipeline, samples.toString()));
      List<Wire> events = engine.speak(Engine.sentence("I have 42 cats"), buffered);
      assertEquals(PRONUNCIATIONS_READY, events.get(0).number(Engine.EVENT_TYPE));
      int samplesHeard = 0;
      int i = 1;
      for (; events.get(i).number(Engine.EVENT_TYPE) == AUDIO_BUFFER_READY; ++i) {
        int bytes = events.get(i).get(Engine.AUDIO).get(1).toBytes().length;
        assertEquals(2048, bytes);
        samplesHeard += bytes / 2;
      }
      assertEquals(AUDIO_FINISHED, events.get(i).number(Engine.EVENT_TYPE));
      samplesHeard += events.get(i).get(Engine.AUDIO).get(1).toBytes().length / 2;
      // Well over a second at 16 kHz.
      assertTrue(samplesHeard > 16000, "samples: " + samplesHeard);
      assertEquals(16000, events.get(i).get(Engine.AUDIO).number(2));
    }
  }
}
