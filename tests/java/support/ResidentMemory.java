package support;

import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.file.Files;
import java.nio.file.Path;

/** How much memory of the process is resident, native and Java alike. */
public final class ResidentMemory {
  private ResidentMemory() {}

  public static long kilobytes() {
    try {
      for (String line : Files.readAllLines(Path.of("/proc/self/status"))) {
        if (line.startsWith("VmRSS:")) {
          return Long.parseLong(line.replaceAll("[^0-9]", ""));
        }
      }
    } catch (IOException e) {
      throw new UncheckedIOException(e);
    }
    throw new IllegalStateException("The kernel does not say how much memory is resident");
  }

  /** The growth in kilobytes over the rounds after the first few, which fill caches and pools. */
  public static long growthOver(int rounds, Runnable round) {
    int warmUp = Math.max(1, rounds / 10);
    for (int i = 0; i < warmUp; i++) {
      round.run();
    }
    long before = kilobytes();
    for (int i = warmUp; i < rounds; i++) {
      round.run();
    }
    return kilobytes() - before;
  }
}
