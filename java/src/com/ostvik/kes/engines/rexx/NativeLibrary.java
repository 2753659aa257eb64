package com.ostvik.kes.engines.rexx;

import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.io.UncheckedIOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.nio.file.attribute.PosixFilePermissions;
import java.security.DigestInputStream;
import java.security.MessageDigest;
import java.security.NoSuchAlgorithmException;
import java.util.HexFormat;
import java.util.List;

/**
 * Finds and loads libkestrane.so for a Java program, in this order: the file
 * named by {@code kestrane.library}; the library along
 * {@code java.library.path}; the copy this jar carries, extracted into a
 * per-user cache. {@code kestrane.build=jni11} (or {@code jni12}) asks for
 * the jar's copy of that build outright, since whatever sits on the library
 * path is the build someone installed there.
 *
 * <p>The cache holds one folder per version and content hash, so jars of
 * different versions, or rebuilt ones, never share a file. Many VMs may start
 * at once: each writes its own temporary file and the first complete one is
 * put in place atomically; every copy is checked against the hash the jar
 * was built with before it is loaded.
 */
final class NativeLibrary {
    static final String NAME = "kestrane";
    static final List<String> BUILDS = List.of("jni12", "jni11");
    private static final String PLATFORM = "linux-x86_64";
    private static final String RESOURCES = "native/" + PLATFORM + "/";
    /** Debian's package of libregina.so.3; regina-rexx depends on it. */
    private static final String REGINA_PACKAGE = "libregina3";

    private NativeLibrary() {}

    static void load() {
        String explicit = System.getProperty("kestrane.library", "");
        if (!explicit.isEmpty()) {
            loadFile(Path.of(explicit));
            return;
        }
        String build = System.getProperty("kestrane.build", "");
        if (build.isEmpty()) {
            Path onPath = searchLibraryPath();
            if (onPath != null) {
                loadFile(onPath);
                return;
            }
            build = BUILDS.get(0);
        }
        loadFile(extracted(build));
    }

    /** What System.loadLibrary would find, without its failure being the only answer. */
    private static Path searchLibraryPath() {
        String fileName = System.mapLibraryName(NAME);
        for (String dir : System.getProperty("java.library.path", "").split(File.pathSeparator)) {
            if (!dir.isEmpty()) {
                Path candidate = Path.of(dir, fileName);
                if (Files.isRegularFile(candidate)) {
                    return candidate;
                }
            }
        }
        return null;
    }

    private static void loadFile(Path file) {
        try {
            System.load(file.toAbsolutePath().toString());
        } catch (UnsatisfiedLinkError e) {
            String message = String.valueOf(e.getMessage());
            if (message.contains("libregina.so")) {
                UnsatisfiedLinkError explained = new UnsatisfiedLinkError(
                    "Kestrane needs Regina REXX's library libregina.so.3, which is not installed:"
                    + " install the Debian package " + REGINA_PACKAGE + " (apt-get install regina-rexx"
                    + " brings it with the interpreter). " + message);
                explained.initCause(e);
                throw explained;
            }
            throw e;
        }
    }

    /** The jar's copy of {@code build}, in the cache and checked, extracting it when needed. */
    static Path extracted(String build) {
        if (!BUILDS.contains(build)) {
            throw new UnsatisfiedLinkError("kestrane.build=" + build + ": the builds are " + String.join(", ", BUILDS));
        }
        String resource = RESOURCES + build + "/" + System.mapLibraryName(NAME);
        String hash = expectedHash(resource);
        Path dir = cacheRoot().resolve(version() + "-" + hash.substring(0, 16));
        Path target = dir.resolve(build).resolve(System.mapLibraryName(NAME));
        try {
            if (!Files.isRegularFile(target) || !hash.equals(sha256(target))) {
                Files.createDirectories(target.getParent());
                Path part = Files.createTempFile(target.getParent(), NAME, ".part");
                try {
                    try (InputStream in = open(resource)) {
                        Files.copy(in, part, StandardCopyOption.REPLACE_EXISTING);
                    }
                    settle(part, target, hash);
                } finally {
                    Files.deleteIfExists(part);
                }
                if (!hash.equals(sha256(target))) {
                    throw new UnsatisfiedLinkError(target + " does not hold what the jar carries (SHA-256 " + hash + ")");
                }
            }
        } catch (IOException e) {
            UnsatisfiedLinkError failed = new UnsatisfiedLinkError(
                "cannot extract the jar's " + build + " library into " + dir + ": " + e
                + " (set kestrane.cache to a writable folder, or kestrane.library to the library)");
            failed.initCause(e);
            throw failed;
        }
        return target;
    }

    /**
     * Puts a complete copy in place. The first VM's copy stays: a link that
     * fails when the name exists lets later VMs load that one rather than
     * replace a file others have mapped already. Only a damaged copy is
     * replaced, by an atomic rename.
     */
    private static void settle(Path part, Path target, String hash) throws IOException {
        try {
            Files.createLink(target, part);
            return;
        } catch (FileAlreadyExistsException exists) {
            if (hash.equals(sha256(target))) {
                return;
            }
        } catch (UnsupportedOperationException | IOException noLinks) {
            // a file system without hard links: rename as below
        }
        Files.move(part, target, StandardCopyOption.ATOMIC_MOVE, StandardCopyOption.REPLACE_EXISTING);
    }

    /**
     * kestrane.cache, else the XDG cache folder: $XDG_CACHE_HOME, else
     * $HOME/.cache (the VM's user.home where HOME is not set, since the VM
     * takes that from the password database, not from HOME). The folder is
     * made for the user alone: what is loaded from it runs with the user's
     * rights.
     */
    static Path cacheRoot() {
        String configured = System.getProperty("kestrane.cache", "");
        if (!configured.isEmpty()) {
            return Path.of(configured);
        }
        Path base = absolute(System.getenv("XDG_CACHE_HOME"));
        if (base == null) {
            Path home = absolute(System.getenv("HOME"));
            base = (home != null ? home : Path.of(System.getProperty("user.home"))).resolve(".cache");
        }
        Path root = base.resolve(NAME);
        if (!Files.isDirectory(root)) {
            try {
                Files.createDirectories(base);
                Files.createDirectory(root, PosixFilePermissions.asFileAttribute(PosixFilePermissions.fromString("rwx------")));
            } catch (FileAlreadyExistsException raced) {
                // another VM made it first
            } catch (IOException e) {
                UnsatisfiedLinkError failed = new UnsatisfiedLinkError("cannot create the cache folder " + root
                    + ": " + e + " (set kestrane.cache to a writable folder, or kestrane.library to the library)");
                failed.initCause(e);
                throw failed;
            }
        }
        return root;
    }

    private static Path absolute(String path) {
        return path == null || path.isEmpty() || !Path.of(path).isAbsolute() ? null : Path.of(path);
    }

    private static String version() {
        String v = NativeLibrary.class.getPackage().getImplementationVersion();
        return v == null ? "unversioned" : v;
    }

    private static InputStream open(String resource) throws IOException {
        InputStream in = NativeLibrary.class.getResourceAsStream(resource);
        if (in == null) {
            throw new UnsatisfiedLinkError("this jar carries no " + resource
                + "; set java.library.path or kestrane.library to an installed libkestrane.so");
        }
        return in;
    }

    private static String expectedHash(String resource) {
        try (InputStream in = open(resource + ".sha256")) {
            String hash = new String(in.readAllBytes(), StandardCharsets.US_ASCII).trim();
            if (!hash.matches("[0-9a-f]{64}")) {
                throw new UnsatisfiedLinkError(resource + ".sha256 holds no SHA-256: " + hash);
            }
            return hash;
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
    }

    static String sha256(Path file) throws IOException {
        MessageDigest digest;
        try {
            digest = MessageDigest.getInstance("SHA-256");
        } catch (NoSuchAlgorithmException e) {
            throw new IllegalStateException(e);
        }
        try (InputStream in = new DigestInputStream(Files.newInputStream(file), digest)) {
            in.transferTo(OutputStream.nullOutputStream());
        }
        return HexFormat.of().formatHex(digest.digest());
    }
}
