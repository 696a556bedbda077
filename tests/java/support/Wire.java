package support;

import static java.nio.charset.StandardCharsets.UTF_8;

import java.io.ByteArrayOutputStream;
import java.nio.ByteBuffer;
import java.util.ArrayList;
import java.util.List;

/** A protocol message by its field numbers: just enough of the wire format for tests. */
public final class Wire {
  private static final int VARINT = 0;
  private static final int FIXED64 = 1;
  private static final int BYTES = 2;

  private final ByteArrayOutputStream encoded = new ByteArrayOutputStream();

  public static Wire of(byte[] bytes) {
    Wire message = new Wire();
    message.encoded.writeBytes(bytes);
    return message;
  }

  public byte[] toBytes() {
    return encoded.toByteArray();
  }

  public String toText() {
    return encoded.toString(UTF_8);
  }

  public Wire add(int field, long value) {
    writeVarint(field << 3 | VARINT);
    writeVarint(value);
    return this;
  }

  public Wire add(int field, Wire value) {
    writeVarint(field << 3 | BYTES);
    writeVarint(value.encoded.size());
    encoded.writeBytes(value.toBytes());
    return this;
  }

  public Wire add(int field, String value) {
    return add(field, of(value.getBytes(UTF_8)));
  }

  /** The value of an integer, enum or boolean field, which must be present. */
  public long number(int field) {
    return readVarint(ByteBuffer.wrap(all(field).get(0).toBytes()));
  }

  /** The value of a message, string or bytes field; empty when it is absent. */
  public Wire get(int field) {
    return all(field).stream().findFirst().orElse(new Wire());
  }

  /** Every value of the field, as it is encoded. */
  public List<Wire> all(int field) {
    List<Wire> values = new ArrayList<>();
    ByteBuffer rest = ByteBuffer.wrap(toBytes());
    while (rest.hasRemaining()) {
      long tag = readVarint(rest);
      byte[] value = new byte[valueSize((int) tag & 7, rest)];
      rest.get(value);
      if (tag >> 3 == field) values.add(of(value));
    }
    return values;
  }

  private static int valueSize(int wireType, ByteBuffer rest) {
    if (wireType == BYTES) return (int) readVarint(rest);
    if (wireType != VARINT) return wireType == FIXED64 ? 8 : 4;
    ByteBuffer ahead = rest.slice();
    readVarint(ahead);
    return ahead.position();
  }

  private static long readVarint(ByteBuffer rest) {
    long value = 0;
    for (int shift = 0; ; shift += 7) {
      byte next = rest.get();
      value |= (next & 0x7FL) << shift;
      if (next >= 0) return value;
    }
  }

  private void writeVarint(long value) {
    for (; value >>> 7 != 0; value >>>= 7) encoded.write((int) value | 0x80);
    encoded.write((int) value);
  }
}
