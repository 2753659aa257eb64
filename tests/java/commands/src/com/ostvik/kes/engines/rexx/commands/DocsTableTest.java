package com.ostvik.kes.engines.rexx.commands;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.stream.Stream;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * The command table of docs/commands.md (pasted into README.md) against the
 * code: one row per command, and every row's example prints what the row
 * says. The examples are Rexx; this runs the few clause kinds they use
 * (assignment, call, say, signal on syntax and a label) against a fresh
 * command set, the way the gateway would call it.
 */
class DocsTableTest {
    static final String BEGIN = "<!-- commands:begin -->";
    static final String END = "<!-- commands:end -->";

    static Path root() {
        String configured = System.getProperty("kes.source");
        Path p = Paths.get(configured != null ? configured : "").toAbsolutePath();
        while (p != null && !Files.exists(p.resolve("docs/commands.md"))) {
            p = p.getParent();
        }
        if (p == null) {
            throw new IllegalStateException("docs/commands.md not found above the working directory");
        }
        return p;
    }

    static String docs() throws IOException {
        return new String(Files.readAllBytes(root().resolve("docs/commands.md")), StandardCharsets.UTF_8);
    }

    /** The table's body rows, cells trimmed and code ticks removed. */
    static List<String[]> rows(String markdown) {
        List<String[]> rows = new ArrayList<>();
        boolean header = true;
        for (String line : markdown.split("\n")) {
            if (!line.startsWith("|")) {
                continue;
            }
            if (header) {
                header = !line.startsWith("|---");
                continue;
            }
            String[] raw = line.substring(1, line.lastIndexOf('|')).split("\\|", -1);
            String[] cells = new String[raw.length];
            for (int i = 0; i < raw.length; i++) {
                String c = raw[i].trim();
                cells[i] = c.length() >= 2 && c.startsWith("`") && c.endsWith("`") ? c.substring(1, c.length() - 1) : c;
            }
            rows.add(cells);
        }
        return rows;
    }

    static Stream<Arguments> examples() throws IOException {
        return rows(docs()).stream().map(r -> Arguments.of(r[0], r[3], r[4]));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("examples")
    void everyExamplePrintsWhatTheTableSays(String command, String example, String prints) throws Exception {
        assertEquals(List.of(prints), new MiniRexx(new CommandSet()).run(example));
    }

    @Test
    void theTableHasOneRowPerCommandInTheCodesOrder() throws IOException {
        List<String> documented = new ArrayList<>();
        for (String[] r : rows(docs())) {
            assertEquals(5, r.length, String.join("|", r));
            documented.add(r[0]);
        }
        assertEquals(CommandSet.commands(), documented);
    }

    @Test
    void readmeCarriesTheSameTable() throws IOException {
        Path readme = root().resolve("README.md");
        assumeTrue(Files.exists(readme), "no README.md");
        String text = new String(Files.readAllBytes(readme), StandardCharsets.UTF_8);
        int begin = text.indexOf(BEGIN);
        int end = text.indexOf(END);
        assertTrue(begin >= 0 && end > begin, "README.md lacks the command table markers");
        String pasted = text.substring(begin + BEGIN.length(), end).trim();
        assumeTrue(!pasted.isEmpty(), "the command table is not pasted into README.md yet");
        assertEquals(docs().trim(), pasted);
    }

    /** Just enough Rexx for the table's examples. */
    static final class MiniRexx {
        private final CommandSet kes;
        private final Map<String, String> variables = new HashMap<>();
        private final List<String> said = new ArrayList<>();
        private String syntaxLabel;

        MiniRexx(CommandSet kes) {
            this.kes = kes;
        }

        List<String> run(String source) throws Exception {
            List<String> clauses = split(source, ';');
            for (int pc = 0; pc < clauses.size(); pc++) {
                String clause = clauses.get(pc).trim();
                java.util.regex.Matcher label = java.util.regex.Pattern.compile("^([A-Za-z_][\\w.]*):(.*)$")
                        .matcher(clause);
                if (label.matches()) {
                    clause = label.group(2).trim();
                }
                try {
                    execute(clause);
                } catch (Exception e) {
                    if (syntaxLabel == null) {
                        throw e;
                    }
                    pc = find(clauses, syntaxLabel) - 1;
                    syntaxLabel = null;
                }
            }
            return said;
        }

        private static int find(List<String> clauses, String label) {
            for (int i = 0; i < clauses.size(); i++) {
                if (clauses.get(i).trim().toUpperCase(Locale.ROOT).startsWith(label + ":")) {
                    clauses.set(i, clauses.get(i).trim().substring(label.length() + 1));
                    return i;
                }
            }
            throw new IllegalStateException("no label " + label);
        }

        private void execute(String clause) throws Exception {
            String upper = clause.toUpperCase(Locale.ROOT);
            if (clause.isEmpty()) {
                return;
            }
            if (upper.startsWith("SIGNAL ON SYNTAX")) {
                String rest = upper.substring("SIGNAL ON SYNTAX".length()).trim();
                syntaxLabel = rest.startsWith("NAME ") ? rest.substring(5).trim() : "SYNTAX";
            } else if (upper.startsWith("SAY ")) {
                said.add(new Parser(clause.substring(4)).expression());
            } else if (upper.startsWith("CALL KES ")) {
                Parser p = new Parser(clause.substring(9));
                kes.handle(p.arguments(null).toArray(new String[0]));
            } else {
                int eq = clause.indexOf('=');
                if (eq < 0) {
                    throw new IllegalArgumentException("cannot run: " + clause);
                }
                variables.put(clause.substring(0, eq).trim().toUpperCase(Locale.ROOT),
                        new Parser(clause.substring(eq + 1)).expression());
            }
        }

        /** Splits at {@code sep} outside quotes. */
        private static List<String> split(String text, char sep) {
            List<String> parts = new ArrayList<>();
            StringBuilder b = new StringBuilder();
            char quote = 0;
            for (char c : text.toCharArray()) {
                if (quote != 0) {
                    quote = c == quote ? 0 : quote;
                } else if (c == '\'' || c == '"') {
                    quote = c;
                } else if (c == sep) {
                    parts.add(b.toString());
                    b.setLength(0);
                    continue;
                }
                b.append(c);
            }
            parts.add(b.toString());
            return parts;
        }

        private final class Parser {
            private final String s;
            private int i;

            Parser(String s) {
                this.s = s;
            }

            String expression() throws Exception {
                String value = term();
                while (skip() && s.startsWith("||", i)) {
                    i += 2;
                    value += term();
                }
                return value;
            }

            /** Comma-separated arguments up to {@code close} (or the end); an empty one is omitted. */
            List<String> arguments(Character close) throws Exception {
                List<String> args = new ArrayList<>();
                while (true) {
                    skip();
                    if (i >= s.length() || (close != null && s.charAt(i) == close)) {
                        break;
                    }
                    if (s.charAt(i) == ',') {
                        args.add(null);
                        i++;
                        continue;
                    }
                    args.add(expression());
                    skip();
                    if (i < s.length() && s.charAt(i) == ',') {
                        i++;
                    }
                }
                if (close != null) {
                    i++;
                }
                return args;
            }

            private String term() throws Exception {
                skip();
                char c = s.charAt(i);
                if (c == '\'' || c == '"') {
                    StringBuilder b = new StringBuilder();
                    for (i++; ; i++) {
                        if (s.charAt(i) == c) {
                            if (i + 1 < s.length() && s.charAt(i + 1) == c) {
                                b.append(c);
                                i++;
                            } else {
                                i++;
                                return b.toString();
                            }
                        } else {
                            b.append(s.charAt(i));
                        }
                    }
                }
                int start = i;
                while (i < s.length() && (Character.isLetterOrDigit(s.charAt(i)) || "._!?".indexOf(s.charAt(i)) >= 0)) {
                    i++;
                }
                String symbol = s.substring(start, i);
                if (symbol.isEmpty()) {
                    throw new IllegalArgumentException("cannot parse at " + s.substring(start));
                }
                if (i < s.length() && s.charAt(i) == '(') {
                    if (!symbol.equalsIgnoreCase("KES")) {
                        throw new IllegalArgumentException("only KES may be called: " + symbol);
                    }
                    i++;
                    return kes.handle(arguments(')').toArray(new String[0]));
                }
                String name = symbol.toUpperCase(Locale.ROOT);
                if (Character.isDigit(symbol.charAt(0)) || symbol.charAt(0) == '.') {
                    return name;
                }
                return variables.getOrDefault(name, name);
            }

            private boolean skip() {
                while (i < s.length() && s.charAt(i) == ' ') {
                    i++;
                }
                return i < s.length();
            }
        }
    }
}
