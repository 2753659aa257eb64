package com.ostvik.kes.engines.rexx;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.util.Arrays;

/**
 * What {@code java -jar kestrane.jar PROGRAM.rexx [WORDS]} does: runs a Rexx
 * program file with the built-in command set, as {@code regina} would run
 * it. The words after the file name are the program's one argument, and a
 * whole-number result is the exit status.
 */
final class RunRexx {
    private RunRexx() {}

    public static void main(String[] args) throws IOException {
        if (args.length == 0) {
            System.err.println("usage: java -jar kestrane.jar PROGRAM.rexx [ARGUMENTS]");
            System.exit(2);
        }
        String source;
        try {
            source = Files.readString(Path.of(args[0]));
        } catch (NoSuchFileException e) {
            System.err.println(args[0] + ": no such file");
            System.exit(2);
            return;
        }
        String[] programArgs = args.length == 1
            ? new String[0]
            : new String[] {String.join(" ", Arrays.copyOfRange(args, 1, args.length))};
        int status = 0;
        try {
            String result = Rexx.create().run(source, programArgs);
            if (result != null && result.trim().matches("[+-]?[0-9]{1,9}")) {
                status = Integer.parseInt(result.trim());
            }
        } catch (RexxException e) {
            System.err.println(args[0] + ": " + e.getMessage());
            status = 1;
        }
        System.exit(status);
    }
}
