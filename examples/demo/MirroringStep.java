package demo;

import android.content.Context;
import com.velmor.android.tarnel.brevin_mirroring.JSkyraService;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.LinkedBlockingQueue;

/** Runs one mirroring session against the stand-in casting stack and prints its events. */
final class MirroringStep {
  private record Event(int code, int first, int second) {}

  static void run() throws InterruptedException {
    BlockingQueue<Event> events = new LinkedBlockingQueue<>();
    JSkyraService.Listener listener =
        (code, first, second, surface) -> events.add(new Event(code, first, second));

    try (JSkyraService service = new JSkyraService(new Context(), listener)) {
      service.createSource("wlan0", "living-room", "{\"width\": 1920, \"height\": 1080}", 0);
      print(events.take());
      service.disconnect();
      print(events.take());
    }
  }

  private static void print(Event event) {
    String text =
        switch (event.code) {
          case JSkyraService.EVENT_CONNECTED -> "connected, " + event.first + " x " + event.second;
          case JSkyraService.EVENT_DISCONNECTED -> "disconnected";
          default -> "error " + event.first;
        };
    System.out.println("Mirroring: " + text);
  }
}
