package com.ostvik.kes.engines.rexx.script;

import java.util.HashSet;
import java.util.Locale;
import java.util.Set;

/**
 * The labels of a Rexx program, as names a caller may invoke. Regina offers
 * no way to ask for them, and a CALL of a name that is not a label would
 * reach a built-in function or an external routine of that name, so the
 * engine finds them itself: a symbol standing at the start of a clause and
 * followed by a colon. Comments (which nest) and strings are skipped; a
 * line ends a clause unless its last token is a comma.
 */
final class Labels {
    private Labels() {
    }

    /** The program's labels, upper-cased as Rexx compares them. */
    static Set<String> of(String source) {
        Set<String> labels = new HashSet<>();
        int n = source.length();
        int i = 0;
        if (source.startsWith("#!")) {
            // Regina skips such a first line.
            while (i < n && source.charAt(i) != '\n') {
                i++;
            }
        }
        boolean clauseStart = true;
        boolean continued = false; // the last token seen on this line was a comma
        while (i < n) {
            char c = source.charAt(i);
            if (c == '\n') {
                if (!continued) {
                    clauseStart = true;
                }
                continued = false;
                i++;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f') {
                i++;
            } else if (c == '/' && i + 1 < n && source.charAt(i + 1) == '*') {
                i = skipComment(source, i);
            } else if (c == ';') {
                clauseStart = true;
                continued = false;
                i++;
            } else if (c == '\'' || c == '"') {
                i = skipString(source, i);
                clauseStart = false;
                continued = false;
            } else if (isSymbolChar(c)) {
                int end = i;
                while (end < n && isSymbolChar(source.charAt(end))) {
                    end++;
                }
                boolean wasStart = clauseStart;
                String symbol = source.substring(i, end);
                i = end;
                clauseStart = false;
                continued = false;
                if (wasStart) {
                    int j = skipBlanks(source, i);
                    if (j < n && source.charAt(j) == ':') {
                        labels.add(symbol.toUpperCase(Locale.ROOT));
                        i = j + 1;
                        clauseStart = true;
                    }
                }
            } else {
                continued = c == ',';
                clauseStart = false;
                i++;
            }
        }
        return labels;
    }

    private static int skipBlanks(String s, int i) {
        while (i < s.length()) {
            char c = s.charAt(i);
            if (c == ' ' || c == '\t') {
                i++;
            } else if (c == '/' && i + 1 < s.length() && s.charAt(i + 1) == '*') {
                i = skipComment(s, i);
            } else {
                break;
            }
        }
        return i;
    }

    private static int skipComment(String s, int i) {
        int depth = 0;
        int n = s.length();
        while (i < n) {
            if (s.startsWith("/*", i)) {
                depth++;
                i += 2;
            } else if (s.startsWith("*/", i)) {
                depth--;
                i += 2;
                if (depth == 0) {
                    return i;
                }
            } else {
                i++;
            }
        }
        return n;
    }

    private static int skipString(String s, int i) {
        char quote = s.charAt(i);
        int n = s.length();
        i++;
        while (i < n) {
            char c = s.charAt(i++);
            if (c == quote) {
                if (i < n && s.charAt(i) == quote) {
                    i++;
                } else {
                    return i;
                }
            } else if (c == '\n') {
                return i - 1;
            }
        }
        return n;
    }

    static boolean isSymbolChar(char c) {
        return c >= 'A' && c <= 'Z' || c >= 'a' && c <= 'z' || c >= '0' && c <= '9'
            || c == '.' || c == '_' || c == '!' || c == '?' || c == '@' || c == '#' || c == '$';
    }
}
