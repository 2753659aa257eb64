package com.ostvik.kes.engines.rexx;

import java.io.File;
import java.io.FileInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.UncheckedIOException;
import java.nio.charset.StandardCharsets;
import java.net.URISyntaxException;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.FileSystemNotFoundException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.nio.file.attribute.PosixFilePermissions;
import java.security.CodeSource;
import java.util.Arrays;
import java.util.List;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;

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
 * put in place atomically; every copy is compared with the jar's bytes
 * before it is loaded.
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
        byte[][] read = carried(resource + ".sha256", resource);
        String hash = sha256Text(resource, read[0]);
        byte[] carried = read[1];
        Path dir = cacheRoot().resolve(version() + "-" + hash.substring(0, 16));
        Path target = dir.resolve(build).resolve(System.mapLibraryName(NAME));
        try {
            if (!holds(target, carried)) {
                Files.createDirectories(target.getParent());
                Path part = Files.createTempFile(target.getParent(), NAME, ".part");
                try {
                    Files.write(part, carried);
                    settle(part, target, carried);
                } finally {
                    Files.deleteIfExists(part);
                }
                if (!holds(target, carried)) {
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
     * Whether {@code file} holds exactly the jar's bytes: compared whole,
     * which in a VM that has just started costs a fraction of what a digest
     * would (the first SHA-256 of a cold VM takes tens of milliseconds).
     */
    private static boolean holds(Path file, byte[] carried) throws IOException {
        if (!Files.isRegularFile(file) || Files.size(file) != carried.length) {
            return false;
        }
        try (InputStream in = new FileInputStream(file.toFile())) {
            return Arrays.equals(in.readAllBytes(), carried);
        }
    }

    /**
     * Puts a complete copy in place. The first VM's copy stays: a link that
     * fails when the name exists lets later VMs load that one rather than
     * replace a file others have mapped already. Only a damaged copy is
     * replaced, by an atomic rename.
     */
    private static void settle(Path part, Path target, byte[] carried) throws IOException {
        try {
            Files.createLink(target, part);
            return;
        } catch (FileAlreadyExistsException exists) {
            if (holds(target, carried)) {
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

    /**
     * Resources of this jar, read straight from the jar file the class came
     * from when it came from one: in a VM that has just started, the class
     * loader's road to a resource (a URL and its connection) costs some ten
     * milliseconds more than the whole extraction check.
     */
    private static byte[][] carried(String... resources) {
        byte[][] read = new byte[resources.length][];
        String prefix = NativeLibrary.class.getPackageName().replace('.', '/') + "/";
        try {
            Path jar = jarFile();
            if (jar != null) {
                try (ZipFile zip = new ZipFile(jar.toFile())) {
                    for (int i = 0; i < resources.length; i++) {
                        ZipEntry entry = zip.getEntry(prefix + resources[i]);
                        if (entry != null) {
                            try (InputStream in = zip.getInputStream(entry)) {
                                read[i] = in.readAllBytes();
                            }
                        }
                    }
                }
            }
            for (int i = 0; i < resources.length; i++) {
                if (read[i] == null) {
                    try (InputStream in = NativeLibrary.class.getResourceAsStream(resources[i])) {
                        if (in == null) {
                            throw new UnsatisfiedLinkError("this jar carries no " + resources[i]
                                + "; set java.library.path or kestrane.library to an installed libkestrane.so");
                        }
                        read[i] = in.readAllBytes();
                    }
                }
            }
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
        return read;
    }

    /** The jar this class was loaded from, or null (a class folder, a runtime image). */
    private static Path jarFile() {
        try {
            CodeSource source = NativeLibrary.class.getProtectionDomain().getCodeSource();
            Path path = source == null || source.getLocation() == null ? null : Path.of(source.getLocation().toURI());
            return path != null && Files.isRegularFile(path) ? path : null;
        } catch (URISyntaxException | IllegalArgumentException | FileSystemNotFoundException | SecurityException e) {
            return null;
        }
    }

    private static String sha256Text(String resource, byte[] content) {
        String hash = new String(content, StandardCharsets.US_ASCII).trim();
        boolean hex = hash.length() == 64;
        for (int i = 0; hex && i < hash.length(); i++) {
            hex = Character.digit(hash.charAt(i), 16) >= 0;
        }
        if (!hex) {
            throw new UnsatisfiedLinkError(resource + ".sha256 holds no SHA-256: " + hash);
        }
        return hash;
    }
}
