import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;

/**
 * Java's own answer, for the codec tests: each input line is "D <hex bytes>"
 * (decode UTF-8) or "E <hex UTF-16 units, 4 digits each>" (encode); each
 * output line is the result in the other notation.
 */
public class Utf8Oracle {
    public static void main(String[] args) throws Exception {
        BufferedReader in = new BufferedReader(new InputStreamReader(System.in, StandardCharsets.US_ASCII));
        PrintStream out = new PrintStream(System.out, false, "US-ASCII");
        for (String line; (line = in.readLine()) != null; ) {
            String hex = line.substring(2);
            StringBuilder sb = new StringBuilder();
            if (line.charAt(0) == 'D') {
                byte[] bytes = new byte[hex.length() / 2];
                for (int i = 0; i < bytes.length; i++) {
                    bytes[i] = (byte) Integer.parseInt(hex.substring(2 * i, 2 * i + 2), 16);
                }
                for (char c : new String(bytes, StandardCharsets.UTF_8).toCharArray()) {
                    sb.append(String.format("%04x", (int) c));
                }
            } else {
                char[] units = new char[hex.length() / 4];
                for (int i = 0; i < units.length; i++) {
                    units[i] = (char) Integer.parseInt(hex.substring(4 * i, 4 * i + 4), 16);
                }
                for (byte b : new String(units).getBytes(StandardCharsets.UTF_8)) {
                    sb.append(String.format("%02x", b & 0xff));
                }
            }
            out.println(sb);
        }
        out.flush();
    }
}
