package support;

import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;

/** The lines that native code writes to the platform log from now on, as "E/tag: text". */
public final class HostLog {
  private static final Path FILE = Path.of(System.getenv("HOST_LOG_FILE"));

  private final int start = allLines().size();

  public List<String> lines() {
    List<String> all = allLines();
    return all.subList(start, all.size());
  }

  /** The texts of the lines that begin with the prefix, without it. */
  public List<String> after(String prefix) {
    return lines().stream()
        .filter(line -> line.startsWith(prefix))
        .map(line -> line.substring(prefix.length()))
        .toList();
  }

  public boolean contains(String fragment) {
    return lines().stream().anyMatch(line -> line.contains(fragment));
  }

  private static List<String> allLines() {
    try {
      byte[] bytes = Files.exists(FILE) ? Files.readAllBytes(FILE) : new byte[0];
      return new String(bytes, StandardCharsets.UTF_8).lines().toList();
    } catch (IOException e) {
      throw new UncheckedIOException(e);
    }
  }
}
