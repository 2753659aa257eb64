package com.ostvik.kes.engines.rexx.commands;

import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Locale;

/**
 * Whole stems of the Rexx program whose {@code KES} call is running on the
 * calling thread, set and read through the interpreter's variable pool in
 * bulk: one native call per stem, not one per element. Valid only during
 * such a call.
 */
final class Stems {
    // The interpreter's answers (rexxsaa.h).
    private static final int BAD_NAME = 0x08;
    private static final int NO_MEMORY = 0x10;
    private static final int NOT_AVAILABLE = 0x90;

    private Stems() {
    }

    /**
     * A stem name as the variable pool takes it, upper-cased with its one
     * final dot ({@code list} and {@code list.} are the same stem), or the
     * refusal of a name that is no Rexx stem.
     */
    static String name(String cmd, String text) throws KesException {
        if (text == null) {
            throw new KesException(cmd, "no stem name given");
        }
        String t = text.trim();
        String stem = t.endsWith(".") ? t.substring(0, t.length() - 1) : t;
        boolean symbol = !stem.isEmpty() && !Character.isDigit(stem.charAt(0));
        for (int i = 0; symbol && i < stem.length(); i++) {
            char c = stem.charAt(i);
            symbol = c < 0x80 && (Character.isLetterOrDigit(c) || "_!?@#$".indexOf(c) >= 0);
        }
        if (!symbol) {
            throw new KesException(cmd, Arg.quote(text) + " is not a stem name");
        }
        return stem.toUpperCase(Locale.ROOT) + ".";
    }

    /** Sets stem.1..stem.n to the texts and stem.0 to n. */
    static void set(String cmd, String stem, List<String> texts) throws KesException {
        int n = texts.size();
        int[] ends = new int[n];
        byte[] all = new byte[Math.max(16, n * 8)];
        int used = 0;
        for (int i = 0; i < n; i++) {
            byte[] bytes = texts.get(i).getBytes(StandardCharsets.UTF_8);
            if (used + bytes.length > all.length) {
                all = Arrays.copyOf(all, Math.max(all.length * 2, used + bytes.length));
            }
            System.arraycopy(bytes, 0, all, used, bytes.length);
            used += bytes.length;
            ends[i] = used;
        }
        int[] status = new int[2];
        try {
            jniSetStem(stem, all, ends, n, status);
        } catch (UnsatisfiedLinkError e) {
            throw notHere(cmd);
        }
        check(cmd, stem, status[0]);
    }

    /** The texts of stem.1..stem.<stem.0>. */
    static List<String> get(String cmd, String stem) throws KesException {
        String count = values(cmd, stem, 0, 1).get(0);
        String trimmed = count.trim();
        int n;
        try {
            n = Integer.parseInt(trimmed);
        } catch (NumberFormatException e) {
            n = -1;
        }
        if (n < 0 || !trimmed.chars().allMatch(Character::isDigit)) {
            throw new KesException(cmd, stem + "0 is " + Arg.quote(count) + ", not a count of elements");
        }
        return n == 0 ? new ArrayList<>() : values(cmd, stem, 1, n);
    }

    private static List<String> values(String cmd, String stem, int from, int count) throws KesException {
        int[] ends = new int[count];
        int[] status = new int[2];
        byte[] all;
        try {
            all = jniGetStem(stem, from, count, ends, status);
        } catch (UnsatisfiedLinkError e) {
            throw notHere(cmd);
        }
        check(cmd, stem, status[0]);
        if (status[1] != 0) {
            throw new KesException(cmd, stem + (status[1] - 1) + " has no value");
        }
        if (all == null) {
            throw new KesException(cmd, "cannot read " + stem);
        }
        List<String> texts = new ArrayList<>(count);
        int begin = 0;
        for (int end : ends) {
            texts.add(new String(all, begin, end - begin, StandardCharsets.UTF_8));
            begin = end;
        }
        return texts;
    }

    private static void check(String cmd, String stem, int answers) throws KesException {
        if (answers >= NOT_AVAILABLE) {
            throw notHere(cmd);
        }
        if ((answers & BAD_NAME) != 0) {
            throw new KesException(cmd, "the interpreter refuses the stem name " + Arg.quote(stem));
        }
        if ((answers & NO_MEMORY) != 0) {
            throw new OutOfMemoryError("the interpreter has no memory for " + stem);
        }
    }

    private static KesException notHere(String cmd) {
        return new KesException(cmd, "works only in a KES call of a running Rexx program");
    }

    private static native void jniSetStem(String stem, byte[] text, int[] ends, int count, int[] status);

    private static native byte[] jniGetStem(String stem, int from, int count, int[] ends, int[] status);
}
