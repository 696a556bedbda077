package vocalis;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import android.content.res.AssetManager;
import java.io.IOException;
import java.lang.ref.WeakReference;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.function.BooleanSupplier;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import support.HostLog;
import support.Wire;

class ControllerTest {
  static {
    System.loadLibrary("vocalis");
  }

  private static final String COPY = Engine.through("CopyStream");
  private static final String WITH_CONFIG =
      COPY
          + """
          resource { name: "engine_config" classname: "EngineConfig"
                     params { [speech.tts.DataSourceParams.id] { path: "config" } } }
          """;

  private static void assertFails(String line, BooleanSupplier succeeds) {
    HostLog log = new HostLog();
    assertFalse(succeeds.getAsBoolean(), line);
    assertTrue(log.contains(line), line);
  }

  /** The texts of the sentence that comes out of the pipeline. */
  private static List<String> echo(Engine engine, String... texts) {
    Wire utterance = engine.speak(Engine.sentence(texts), new Wire()).get(0).get(Engine.OUTPUT);
    return utterance.get(3).all(1).stream().map(say -> say.get(1).toText()).toList();
  }

  @Test
  void aRequestGivesItsUtteranceAndThenAnEndEvent() {
    try (Engine engine = new Engine(null)) {
      assertTrue(engine.init(COPY, ""));
      List<Wire> events = engine.speak(Engine.sentence("héllo"), new Wire().add(1, 42));
      assertEquals(2, events.size());
      assertEquals(1, events.get(0).number(Engine.READ_STATUS));
      assertEquals(42, events.get(0).get(Engine.OUTPUT).number(1));
      assertEquals(0, events.get(1).number(Engine.EVENT_TYPE));
      assertEquals(List.of("héllo"), echo(engine, "héllo"));
    }
  }

  @Test
  void onlyALoneTextFormatSentenceIsExpanded() {
    String inner = "say { text: 'a' } say { text: 'b' }";
    try (Engine engine = new Engine(null)) {
      assertTrue(engine.init(COPY, ""));
      assertEquals(List.of("a", "b"), echo(engine, inner));
      assertEquals(List.of(inner, "c"), echo(engine, inner, "c"));
      assertEquals(List.of(" " + inner), echo(engine, " " + inner));
      assertEquals(List.of("say { cheese"), echo(engine, "say { cheese"));
    }
  }

  @Test
  void aDefinitionMayBeBinary() {
    Wire definition =
        new Wire()
            .add(1, new Wire().add(1, "input").add(2, "CopyStream"))
            .add(1, new Wire().add(1, "controller_events").add(2, "UtteranceToEventStream"))
            .add(2, new Wire().add(1, "input").add(2, "controller_events"));
    try (Engine engine = new Engine(null)) {
      assertTrue(engine.init(definition.toText(), ""));
      assertEquals(List.of("a"), echo(engine, "a"));
    }
  }

  @Test
  void aBrokenDefinitionFailsAndLeavesTheControllerUsable() {
    try (Engine engine = new Engine(null)) {
      assertFails("not binary or text!", () -> engine.init("stream {", ""));
      assertFails(" - Error parsing text-format", () -> engine.init("stream {", ""));
      assertFails("not binary or text!", () -> engine.init(null, ""));
      assertFails("Failed to initialize controller!", () -> engine.init(COPY, null));
      assertFails("Failed to load resources!", () -> engine.init(WITH_CONFIG, "/nowhere"));
      assertFails("synchronous pipeline!", () -> engine.init(Engine.through("Nothing"), ""));
      assertTrue(engine.init(COPY, ""));
      assertEquals(List.of("a"), echo(engine, "a"));
    }
  }

  @Test
  void badArgumentsAreRefused() {
    byte[] empty = {};
    byte[] cut = {10, 5};
    try (Engine engine = new Engine(null)) {
      long handle = engine.handle;
      assertFails(
          "Failed to initialize synthesis",
          () -> engine.jniSyncSetupBuffered(handle, empty, empty) != 0);
      assertTrue(engine.init(COPY, ""));
      for (byte[] bad : new byte[][] {null, cut}) {
        assertFails("Invalid sentence", () -> engine.jniSyncSetupBuffered(handle, bad, empty) != 0);
        assertFails("Invalid session", () -> engine.jniSyncSetupBuffered(handle, empty, bad) != 0);
      }
      assertFails("Invalid controller", () -> engine.jniInit(0, COPY, ""));
      assertFails("Invalid controller", () -> engine.jniSyncSetupBuffered(0, empty, empty) != 0);
      assertFails("Invalid controller", () -> engine.jniSyncReadBuffered(0, 0) != null);
      assertFails("Invalid state", () -> engine.jniSyncReadBuffered(handle, 0) != null);
      // Zero is "no object", not a handle that was released.
      HostLog log = new HostLog();
      engine.jniSyncFinalizeBuffered(0);
      engine.jniDelete(0);
      assertEquals(2, log.lines().size(), log.lines().toString());
      assertTrue(log.lines().get(0).endsWith("Invalid state handle"));
      assertTrue(log.lines().get(1).endsWith("Invalid controller handle"));
    }
  }

  @Test
  void theAssetsLastUntilTheLastControllerIsDeleted(@TempDir Path folder) throws IOException {
    Files.writeString(Files.createDirectory(folder.resolve("voice")).resolve("config"), "vocoder {}");
    WeakReference<AssetManager> assets;
    try (Engine survivor = new Engine(null)) {
      assets = constructAndDelete(folder);
      System.gc();
      assertNotNull(assets.get());
      assertTrue(survivor.init(WITH_CONFIG, "voice"));
    }
    try (Engine latecomer = new Engine(null)) {
      assertFalse(latecomer.init(WITH_CONFIG, "voice"));
    }
    // Network files are read through the latest manager until a controller brings another.
    System.gc();
    assertNotNull(assets.get());
    constructAndDelete(folder);
    System.gc();
    assertNull(assets.get());
  }

  @Test
  void voiceFoldersMayHaveCharactersBeyondSixteenBits(@TempDir Path folder) throws IOException {
    Path assets = Files.createDirectory(folder.resolve("assets 📢"));
    Files.writeString(Files.createDirectory(assets.resolve("emoji📢")).resolve("config"), "vocoder {}");
    try (Engine engine = new Engine(new AssetManager(assets))) {
      assertTrue(engine.init(WITH_CONFIG, "emoji📢"));
    }
  }

  @Test
  void aVoiceFolderNamedWithANulIsRefused(@TempDir Path folder) throws IOException {
    // Else the file named by the text before the NUL would be read as the folder's config.
    Files.writeString(folder.resolve("voice"), "vocoder {}");
    try (Engine engine = new Engine(null)) {
      assertFails("holds a NUL character", () -> engine.init(WITH_CONFIG, folder + "/voice\0"));
    }
  }

  private static WeakReference<AssetManager> constructAndDelete(Path folder) {
    AssetManager assets = new AssetManager(folder);
    new Engine(assets).close();
    return new WeakReference<>(assets);
  }
}
