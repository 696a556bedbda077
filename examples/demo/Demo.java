package demo;

import com.velmor.android.tarnel.brevin_mirroring.JSkyraService;
import java.nio.file.Path;
import java.util.HashMap;
import java.util.Map;

/**
 * Uses the three libraries as the application would, on generated sample data.
 *
 * <p>Arguments: the output folder, then options of the form {@code --name value}.
 */
public final class Demo {
  /** The folder of the generated assets, models and voices. */
  final Path samples = Path.of(System.getProperty("samples.dir"));

  /** The folder that the steps write their results to. */
  final Path output;

  private final Map<String, String> options = new HashMap<>();

  Demo(String[] arguments) {
    output = Path.of(arguments[0]);
    for (int i = 1; i < arguments.length; i += 2) {
      if (!arguments[i].startsWith("--") || i + 1 == arguments.length) {
        throw new IllegalArgumentException("Expected --name value at " + arguments[i]);
      }
      options.put(arguments[i].substring(2), arguments[i + 1]);
    }
  }

  /** The value given for {@code --name}, or the fallback. */
  String option(String name, String fallback) {
    return options.getOrDefault(name, fallback);
  }

  /** A step whose request failed; its message says which and why. */
  static final class StepFailed extends RuntimeException {
    StepFailed(String message) {
      super(message);
    }
  }

  public static void main(String[] arguments) throws Exception {
    System.loadLibrary("pictor");
    System.loadLibrary("vocalis");
    JSkyraService.loadLibrary();

    Demo demo = new Demo(arguments);
    try {
      EditorStep.run(demo);
      CollageStep.run(demo);
      StabilizeStep.run(demo);
      SpeechStep.run(demo);
      MirroringStep.run();
    } catch (StepFailed failure) {
      System.err.println(failure.getMessage());
      System.exit(1);
    }
    System.out.println("The results are in " + demo.output);
  }
}
