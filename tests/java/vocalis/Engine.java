package vocalis;

import static org.junit.jupiter.api.Assertions.assertNotEquals;

import android.content.res.AssetManager;
import com.velmor.speech.tts.engine.AbstractTtsController;
import java.util.ArrayList;
import java.util.List;
import support.Wire;

/** One native controller, driven as the application drives it. */
final class Engine extends AbstractTtsController implements AutoCloseable {
  // Fields of TtsControllerEvent.
  static final int EVENT_TYPE = 1;
  static final int AUDIO = 4;
  static final int READ_STATUS = 5;
  static final int OUTPUT = 6;

  static final int END_OF_STREAM = 0;

  final long handle = jniConstruct();

  Engine(AssetManager assets) {
    super(assets);
  }

  /** The definition of a pipeline that has one stage of the class before its event stream. */
  static String through(String className) {
    return """
        stream { name: "input" classname: "%s" params { [speech.tts.ResourceReferenceParams.id] {} } }
        stream { name: "controller_events" classname: "UtteranceToEventStream" }
        connect { from: "input" to: "controller_events" }
        """
        .formatted(className);
  }

  static Wire sentence(String... texts) {
    Wire sentence = new Wire();
    for (String text : texts) sentence.add(1, new Wire().add(1, text));
    return sentence;
  }

  boolean init(String definition, String dataPath) {
    return jniInit(handle, definition, dataPath);
  }

  /** All events of one request, up to its end; or those before a failure, and then null. */
  List<Wire> speak(Wire sentence, Wire session) {
    long request = jniSyncSetupBuffered(handle, sentence.toBytes(), session.toBytes());
    assertNotEquals(0, request);
    List<Wire> events = new ArrayList<>();
    Wire event;
    do {
      byte[] bytes = jniSyncReadBuffered(handle, request);
      event = bytes == null ? null : Wire.of(bytes);
      events.add(event);
    } while (event != null && event.number(READ_STATUS) != END_OF_STREAM);
    jniSyncFinalizeBuffered(request);
    return events;
  }

  @Override
  public void close() {
    jniDelete(handle);
  }
}
