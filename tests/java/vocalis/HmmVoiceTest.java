package vocalis;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import support.HostLog;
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

  // The utterance that the first event carries, its words and their ids.
  private static final int UTTERANCE = 3;
  private static final int UTTERANCE_WORDS = 4;
  private static final int WORD_ID = 4;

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

  // An application whose read loop an exception has left deletes its controller without
  // finalizing the request: the request goes with the controller, and the voice's files close.
  @Test
  void aControllerDeletedWithItsRequestOpenClosesTheVoiceFiles() throws IOException {
    Path samples = Path.of(System.getProperty("samples.dir"));
    String pipeline = Files.readString(samples.resolve("hmm_voice/pipeline.txt"));
    byte[] sentence = Engine.sentence("I have 42 cats").toBytes();
    byte[] buffered = new Wire().add(2, 1).add(3, 1024).toBytes();
    Runnable readOnceAndDelete =
        () -> {
          Engine engine = new Engine(null);
          assertTrue(engine.init(pipeline, samples.toString()));
          long request = engine.jniSyncSetupBuffered(engine.handle, sentence, buffered);
          assertNotNull(engine.jniSyncReadBuffered(engine.handle, request));
          engine.close();
        };
    readOnceAndDelete.run();
    HostLog log = new HostLog();
    long before = openFiles();
    int controllers = 10;
    for (int i = 0; i < controllers; i++) readOnceAndDelete.run();
    assertEquals(before, openFiles());
    assertEquals(
        controllers,
        log.lines().stream().filter(line -> line.contains("were not finalized")).count());
  }

  private static long openFiles() throws IOException {
    try (Stream<Path> files = Files.list(Path.of("/proc/self/fd"))) {
      return files.count();
    }
  }

  @Test
  void anUnbufferedRequestFailsAndTheLogSaysWhy() throws IOException {
    Path samples = Path.of(System.getProperty("samples.dir"));
    String pipeline = Files.readString(samples.resolve("hmm_voice/pipeline.txt"));
    try (Engine engine = new Engine(null)) {
      assertTrue(engine.init(pipeline, samples.toString()));
      HostLog log = new HostLog();
      List<Wire> events = engine.speak(Engine.sentence("I have 42 cats"), new Wire());
      assertNull(events.get(events.size() - 1));
      String lines = String.join("\n", log.lines());
      assertTrue(log.contains("Unknown synthesis method 'embedded_hmm'"), lines);
      assertTrue(log.contains("Pipeline stream controller_events failed!"), lines);
      assertTrue(log.contains("Read operation failed!"), lines);
    }
  }

  /** The words of the utterance in a request's first event, without its silences. */
  private static List<String> wordsOf(Wire event) {
    List<String> words = new ArrayList<>();
    for (Wire word : event.get(UTTERANCE).all(UTTERANCE_WORDS)) {
      String id = word.get(WORD_ID).toText();
      if (!id.equals("sil")) words.add(id);
    }
    return words;
  }

  private static int samplesOf(List<Wire> events) {
    int samples = 0;
    for (Wire event : events.subList(1, events.size())) {
      samples += event.get(Engine.AUDIO).get(1).toBytes().length / 2;
    }
    return samples;
  }

  @Test
  void everyWordOfTheTextIsSpokenAndOnlyWhatCannotBeReadIsSkipped() throws IOException {
    Path samples = Path.of(System.getProperty("samples.dir"));
    String pipeline = Files.readString(samples.resolve("hmm_voice/pipeline.txt"));
    Map<String, String> cases =
        Map.ofEntries(
            Map.entry("Cafe\u0301 ok", "cafe ok"),
            Map.entry("I\u00A0have\u2003cats", "i have cats"),
            Map.entry("\uFEFFI have cats", "i have cats"),
            Map.entry("I \uD83D\uDE00 have \uD83D\uDC08 cats", "i have cats"),
            Map.entry("I \u200F have \u0080 cats\u202E", "i have cats"),
            Map.entry("The xylophone is loud.", "the xylophone is loud"),
            Map.entry("Xavier, X-ray, x marks", "xavier x ray x marks"),
            Map.entry("A cat - a dog.", "a cat a dog"),
            Map.entry("I - we - they.", "i we they"),
            Map.entry(
                "It is 1000000000000000 now.",
                "it is one zero zero zero zero zero zero zero zero zero zero zero zero zero zero "
                    + "zero now"));
    Wire buffered = new Wire().add(2, 1).add(3, 1024);
    try (Engine engine = new Engine(null)) {
      assertTrue(engine.init(pipeline, samples.toString()));
      for (Map.Entry<String, String> entry : cases.entrySet()) {
        List<Wire> events = engine.speak(Engine.sentence(entry.getKey()), buffered);
        assertEquals(
            entry.getValue(), String.join(" ", wordsOf(events.get(0))), entry.getKey());
        assertEquals(AUDIO_FINISHED, events.get(events.size() - 2).number(Engine.EVENT_TYPE));
      }
      // A number too long for words alone is spoken digit by digit, for well over a second.
      List<Wire> number = engine.speak(Engine.sentence("1000000000000000"), buffered);
      assertEquals(16, wordsOf(number.get(0)).size());
      assertTrue(samplesOf(number) > 3 * 16000, "samples: " + samplesOf(number));

      // Text that is not UTF-8 fails the request, and the voice goes on speaking.
      byte[] malformed = {'c', 'a', 'f', (byte) 0xC3, ' ', 'o', 'k'};
      List<Wire> failed =
          engine.speak(new Wire().add(1, new Wire().add(1, Wire.of(malformed))), buffered);
      assertNull(failed.get(failed.size() - 1));
      assertEquals(
          List.of("i", "have", "cats"),
          wordsOf(engine.speak(Engine.sentence("I have cats"), buffered).get(0)));
    }
  }

  /** The words in a request's first event, a silence between them as ",". */
  private static String spokenOf(Wire event) {
    StringBuilder spoken = new StringBuilder();
    for (Wire word : event.get(UTTERANCE).all(UTTERANCE_WORDS)) {
      String id = word.get(WORD_ID).toText();
      if (id.equals("sil")) {
        if (spoken.length() > 0 && spoken.charAt(spoken.length() - 1) != ',') spoken.append(',');
        continue;
      }
      spoken.append(spoken.length() == 0 || spoken.charAt(spoken.length() - 1) == ',' ? "" : " ");
      spoken.append(id);
    }
    return spoken.toString().replaceAll(",$", "").replace(",", ", ");
  }

  @Test
  void whatRealTextsWriteIsSpokenWithTheValueWritten() throws IOException {
    Path samples = Path.of(System.getProperty("samples.dir"));
    String pipeline = Files.readString(samples.resolve("hmm_voice/pipeline.txt"));
    Map<String, String> cases =
        Map.ofEntries(
            Map.entry(
                "On 07/10 Nikola Tesla was born, in 1856; 2000-02-12",
                "on july tenth nikola tesla was born, in eighteen fifty six, february twelfth two"
                    + " thousand"),
            Map.entry(
                "+44 20 7946 0958",
                "plus forty four, twenty, seven thousand nine hundred forty six, zero nine five"
                    + " eight"),
            Map.entry(
                "5*10^3 years, 2**32 and x^2",
                "five times ten to the three years, two to the thirty two and x to the two"),
            Map.entry(
                "(U-12)*32, n-1 items [-23:59, +23:59]",
                "u minus twelve, times thirty two, n minus one items, minus twenty three fifty"
                    + " nine, plus twenty three fifty nine"),
            Map.entry("No. 6 costs 75\u00A2", "number six costs seventy five cents"),
            Map.entry(
                "00e03000-00e24000",
                "zero zero e zero three zero zero zero, zero zero e twenty four thousand"),
            Map.entry(
                "Bucure\u0219ti, Nguy\u1EC5n and \u0136ekava", "bucuresti, nguyen and kekava"),
            Map.entry(
                "Bucures\u0326ti, Nguye\u0302\u0303n and K\u0327ekava",
                "bucuresti, nguyen and kekava"));
    Wire buffered = new Wire().add(2, 1).add(3, 1024);
    try (Engine engine = new Engine(null)) {
      assertTrue(engine.init(pipeline, samples.toString()));
      for (Map.Entry<String, String> entry : cases.entrySet()) {
        List<Wire> events = engine.speak(Engine.sentence(entry.getKey()), buffered);
        assertEquals(entry.getValue(), spokenOf(events.get(0)), entry.getKey());
        assertEquals(AUDIO_FINISHED, events.get(events.size() - 2).number(Engine.EVENT_TYPE));
      }
    }
  }

  @Test
  void aTextLongerThanTheLimitIsRefusedWithNoAudio() throws IOException {
    Path samples = Path.of(System.getProperty("samples.dir"));
    String pipeline = Files.readString(samples.resolve("hmm_voice/pipeline.txt"));
    byte[] buffered = new Wire().add(2, 1).add(3, 1024).toBytes();
    String atTheLimit = "cats ".repeat(800);
    try (Engine engine = new Engine(null)) {
      assertTrue(engine.init(pipeline, samples.toString()));
      HostLog log = new HostLog();
      byte[] tooLong = Engine.sentence(atTheLimit + "s").toBytes();
      assertEquals(0, engine.jniSyncSetupBuffered(engine.handle, tooLong, buffered));
      assertTrue(
          log.contains(
              "Text too long: the sentence holds 4001 characters, and one request may hold at"
                  + " most 4000"),
          String.join("\n", log.lines()));
      assertTrue(log.contains("Failed to initialize synthesis"));
      // Characters, not bytes or UTF-16 units, are counted: these are 4,000.
      byte[] emoji = Engine.sentence("\uD83D\uDE00".repeat(4000)).toBytes();
      long accepted = engine.jniSyncSetupBuffered(engine.handle, emoji, buffered);
      assertNotEquals(0, accepted);
      engine.jniSyncFinalizeBuffered(accepted);

      long request =
          engine.jniSyncSetupBuffered(engine.handle, Engine.sentence(atTheLimit).toBytes(), buffered);
      assertNotEquals(0, request);
      Wire first = Wire.of(engine.jniSyncReadBuffered(engine.handle, request));
      assertEquals(PRONUNCIATIONS_READY, first.number(Engine.EVENT_TYPE));
      assertEquals(800, wordsOf(first).size());
      Wire audio = Wire.of(engine.jniSyncReadBuffered(engine.handle, request));
      assertEquals(AUDIO_BUFFER_READY, audio.number(Engine.EVENT_TYPE));
      engine.jniSyncFinalizeBuffered(request);
    }
  }
}
