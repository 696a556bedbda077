package system;

import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

class LoadTest {
  @ParameterizedTest
  @ValueSource(strings = {"pictor", "vocalis", "jskyraservice"})
  void allLibrariesLoadIntoOneVirtualMachine(String library) {
    System.loadLibrary(library);
  }
}
