import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.TreeMap;

import com.ostvik.kes.engines.rexx.KesHandler;
import com.ostvik.kes.engines.rexx.Rexx;
import com.ostvik.kes.engines.rexx.commands.CommandSet;

/**
 * A Java program that runs a Rexx procedure and gives it a KES handler of its
 * own: two commands of the program's ("stock" hands Rexx a Java map, "order"
 * takes Rexx's answers back), and every other command passed on to the
 * built-in command set, so that the procedure can work on the map as usual.
 *
 * <pre>
 *   java --enable-native-access=ALL-UNNAMED -cp build/kestrane.jar examples/java/OwnHandler.java
 * </pre>
 */
public class OwnHandler {
    private static final String PROCEDURE = String.join("\n",
            "/* Reorder what is low: every item under the minimum that the caller gives. */",
            "parse arg minimum",
            "stock = KES('stock')",
            "say '  Rexx got the stock as' stock",
            "items = KES('invoke', KES('invoke', stock, 'keySet'), 'toArray')",
            "low = 0",
            "do i = 0 to KES('length', items) - 1",
            "    item = KES('item', items, i)",
            "    have = KES('item', stock, item)",
            "    if have < minimum then do",
            "        call KES 'order', item, minimum * 2 - have",
            "        low = low + 1",
            "    end",
            "end",
            "return low 'of' KES('length', stock) 'items were low'");

    public static void main(String[] args) {
        Map<String, Integer> stock = new TreeMap<>(Map.of("apples", 12, "bread", 2, "milk", 0, "tea", 7));
        List<String> orders = Collections.synchronizedList(new ArrayList<>());
        CommandSet commands = new CommandSet();

        KesHandler handler = a -> {
            String command = a.length == 0 || a[0] == null ? "" : a[0].toLowerCase(Locale.ROOT);
            switch (command) {
                case "stock":
                    return commands.toRexx(stock);
                case "order":
                    orders.add(a[2] + " x " + a[1]);
                    return "";
                default:
                    return commands.handle(a);
            }
        };

        System.out.println("Java runs a Rexx procedure with a KES handler of its own:");
        String answer = Rexx.withHandler(handler).run(PROCEDURE, "5");
        System.out.println("  The procedure returned: " + answer);
        System.out.println("  Java received the orders: " + orders);
        System.out.println("  Handles the procedure left behind: " + commands.handles().size()
                + "; released: " + commands.handles().releaseAll());
    }
}
