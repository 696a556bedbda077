package vocalis;

import static java.nio.charset.StandardCharsets.UTF_16LE;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.List;
import java.util.concurrent.CompletableFuture;
import org.junit.jupiter.api.Test;
import support.Wire;

/** The controller's natives over the stages of tests/support/stages. */
class SampleStagesTest {
  static {
    System.loadLibrary("vocalis_with_sample_stages");
  }

  private static String describe(Wire event) {
    byte[] samples = event.get(Engine.AUDIO).get(1).toBytes();
    return event.number(Engine.EVENT_TYPE) + ":" + new String(samples, UTF_16LE);
  }

  @Test
  void audioArrivesInChunksAndAFailureAsNull() {
    Wire twoSamplesAtATime = new Wire().add(2, 1).add(3, 2);
    try (Engine engine = new Engine(null)) {
      assertTrue(engine.init(Engine.through("BytesAsSamplesStream"), ""));
      List<Wire> events = engine.speak(Engine.sentence("abcde"), twoSamplesAtATime);
      assertEquals(
          List.of("1:", "2:ab", "2:cd", "3:e", "0:"),
          events.stream().map(SampleStagesTest::describe).toList());
      assertNull(engine.speak(Engine.sentence("ab!"), twoSamplesAtATime).get(2));
    }
  }

  /** The stage calls back on the reading thread, and again on a native thread of its own. */
  private static List<String> normalForms(Engine engine, String text) {
    Wire utterance = engine.speak(Engine.sentence(text), new Wire()).get(0).get(Engine.OUTPUT);
    return utterance.all(5).stream().map(Wire::toText).toList();
  }

  @Test
  void normalisationIsCalledBackFromAnyThread() throws Exception {
    String text = "e\u0301 \uFB01 \uD83D\uDE00";
    List<String> expected = List.of("\u00E9 \uFB01 \uD83D\uDE00", "\u00E9 fi \uD83D\uDE00");
    try (Engine engine = new Engine(null)) {
      assertTrue(engine.init(Engine.through("NormalizingStream"), ""));
      assertEquals(expected, normalForms(engine, text));
      assertEquals(expected, CompletableFuture.supplyAsync(() -> normalForms(engine, text)).get());
    }
  }
}
