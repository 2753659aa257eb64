package com.ostvik.kes.engines.rexx.commands;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.lang.ref.WeakReference;
import java.lang.reflect.Array;
import java.math.BigDecimal;
import java.math.BigInteger;
import java.net.URL;
import java.net.URLClassLoader;
import java.util.AbstractList;
import java.util.ArrayList;
import java.util.List;
import java.util.function.IntFunction;
import java.util.stream.Stream;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.Timeout;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

import kestest.Sample;

/**
 * A call site remembers which overload each shape of arguments picked: the
 * same shape again searches nothing, and whatever it remembers gives the
 * overload, the converted values and the refusals that a fresh search gives.
 */
class OverloadCacheTest {
    private final Kes kes = new Kes();

    /** Round {@code i} of calls of one shape: the command and its arguments. */
    private interface Round {
        String[] call(int i) throws Exception;
    }

    /** Calls of one shape at one site: where the site lives, its rounds, and what round i answers (null: unchecked). */
    private record Repeated(Class<?> owner, Members.Use use, String member, int arity, Round round,
            IntFunction<String> answer) {
        String shown() {
            return owner.getName() + " " + member;
        }
    }

    /**
     * Each round passes other values of the same shape: whole numbers that every numeric type holds, other text,
     * other decimals, another array of the same class.
     */
    private Repeated[] repeated(String list) throws Exception {
        String sb = kes.call("new", "java.lang.StringBuilder");
        return new Repeated[] {
                new Repeated(Math.class, Members.Use.STATIC, "max", 2,
                        i -> new String[] {"static", "java.lang.Math", "max", Integer.toString(i), "7"},
                        i -> Integer.toString(Math.max(i, 7))),
                new Repeated(ArrayList.class, Members.Use.INVOKE, "add", 1,
                        i -> new String[] {"invoke", list, "add", "item" + i}, i -> "1"),
                new Repeated(StringBuilder.class, Members.Use.INVOKE, "append", 1,
                        i -> new String[] {"invoke", sb, "append", "y" + i}, i -> null),
                new Repeated(BigDecimal.class, Members.Use.NEW, "java.math.BigDecimal", 1,
                        i -> new String[] {"new", "java.math.BigDecimal", i + ".25"}, i -> i + ".25"),
                new Repeated(Character.class, Members.Use.STATIC, "isDigit", 1,
                        i -> new String[] {"static", "java.lang.Character", "isDigit", Integer.toString(i % 10)},
                        i -> "1"),
                new Repeated(String.class, Members.Use.STATIC, "valueOf", 1,
                        i -> new String[] {"static", "java.lang.String", "valueOf",
                                kes.call("array", "char", "z", Integer.toString(i % 10))},
                        i -> "z" + i % 10)};
    }

    @Test
    void repeatedCallsOfOneShapeFindTheSiteTheFirstOneLeft() throws Exception {
        String list = kes.call("new", "java.util.ArrayList");
        for (Repeated r : repeated(list)) {
            Overloads.Site site = null;
            int shapes = 0;
            for (int i = 0; i <= 100; i++) {
                String answer = kes.call(r.round().call(i));
                if (r.answer().apply(i) != null) {
                    assertEquals(r.answer().apply(i), answer, r.shown());
                }
                if (i == 0) {
                    site = Members.of(r.owner()).site(r.use(), r.member(), r.arity());
                    assertNotNull(site, r.shown() + ": the first call left no site");
                    shapes = site.shapes();
                }
            }
            assertSame(site, Members.of(r.owner()).site(r.use(), r.member(), r.arity()),
                    r.shown() + ": a repeated call made a new site");
            assertEquals(shapes, site.shapes(), r.shown() + ": a repeated shape was remembered as a new one");
        }
        assertEquals("101", kes.call("length", list));
    }

    /** The candidates of a real site, counting how often a search reads them. */
    private static final class Counted extends AbstractList<Invocable> {
        private final List<Invocable> candidates;
        int reads;

        Counted(List<Invocable> candidates) {
            this.candidates = candidates;
        }

        @Override
        public Invocable get(int index) {
            reads++;
            return candidates.get(index);
        }

        @Override
        public int size() {
            return candidates.size();
        }
    }

    @Test
    void aRememberedShapeSearchesTheOverloadsNoMore() throws Exception {
        Types types = new Types();
        for (Repeated r : repeated(kes.call("new", "java.util.ArrayList"))) {
            kes.call(r.round().call(0));
            Counted candidates = new Counted(Members.of(r.owner()).site(r.use(), r.member(), r.arity()).candidates);
            Overloads.Site site = new Overloads.Site(r.shown(), candidates, r.arity());
            int from = r.use() == Members.Use.NEW ? 2 : 3;
            Invocable first = null;
            for (int i = 0; i <= 100; i++) {
                candidates.reads = 0;
                Arg[] args = Arg.of(r.round().call(i), from, kes.set.handles(), "test");
                Invocable chosen = site.choose("test", args, types).target();
                if (i == 0) {
                    assertTrue(candidates.reads > 0, r.shown() + ": the first call searched nothing");
                    first = chosen;
                } else {
                    assertEquals(0, candidates.reads, r.shown() + ": round " + i + " searched the overloads again");
                    assertSame(first, chosen, r.shown());
                }
            }
        }
    }

    /** One command set, the steps in order: each must pick as if nothing had been remembered. "!" marks a refusal. */
    static Stream<Arguments> sequences() {
        return Stream.of(
                Arguments.of("Math.max: ints, then doubles, then too wide for an int",
                        new String[][] {
                                {"7", "static", "java.lang.Math", "max", "3", "7"},
                                {"9", "static", "java.lang.Math", "max", "9", "7"},
                                {"7.0", "static", "java.lang.Math", "max", "3.5", "7"},
                                {"8", "static", "java.lang.Math", "max", "3", "8.0e0"},
                                {"2147483648", "static", "java.lang.Math", "max", "2147483648", "7"},
                                {"16777217", "static", "java.lang.Math", "max", "16777217", "1"},
                                {"Infinity", "static", "java.lang.Math", "max", "Infinity", "1"},
                                {"!KES static: no overload of java.lang.Math.max accepts ('a', '7'); candidates: "
                                        + "max(double, double), max(float, float), max(int, int), max(long, long)",
                                        "static", "java.lang.Math", "max", "a", "7"},
                                {"4", "static", "java.lang.Math", "max", "4", "-0"}}),
                Arguments.of("Math.abs: int, float, double, int again",
                        new String[][] {
                                {"0", "static", "java.lang.Math", "abs", "-0"},
                                {"0.5", "static", "java.lang.Math", "abs", "-0.5"},
                                {"3.14159265358979", "static", "java.lang.Math", "abs", "-3.14159265358979"},
                                {"0", "static", "java.lang.Math", "abs", "-0.0e-1"},
                                {"12", "static", "java.lang.Math", "abs", "-12"}}),
                Arguments.of("Sample.width: the narrowest type that keeps the value",
                        new String[][] {
                                {"width(long)", "static", "kestest.Sample", "width", "5"},
                                {"width(float)", "static", "kestest.Sample", "width", "0.5"},
                                {"width(double)", "static", "kestest.Sample", "width", "0.1234567891"},
                                {"width(BigDecimal)", "static", "kestest.Sample", "width", "1e400"},
                                {"width(long)", "static", "kestest.Sample", "width", "16777217"},
                                {"width(float)", "static", "kestest.Sample", "width", "NaN"},
                                {"width(long)", "static", "kestest.Sample", "width", "7"}}),
                Arguments.of("Sample.pick: int, boolean, ambiguous, null, handles",
                        new String[][] {
                                {"pick(int)", "static", "kestest.Sample", "pick", "2"},
                                {"pick(boolean)", "static", "kestest.Sample", "pick", "true"},
                                {"!KES static: ambiguous call of kestest.Sample.pick('1'); candidates: pick(boolean), "
                                        + "pick(int)", "static", "kestest.Sample", "pick", "1"},
                                {"!KES static: ambiguous call of kestest.Sample.pick('0'); candidates: pick(boolean), "
                                        + "pick(int)", "static", "kestest.Sample", "pick", "0"},
                                {"pick(int)", "static", "kestest.Sample", "pick", "3"},
                                {"pick(boolean)", "static", "kestest.Sample", "pick", "FALSE"},
                                {"!KES static: no overload of kestest.Sample.pick accepts (.NULL); candidates: "
                                        + "pick(boolean), pick(int)", "static", "kestest.Sample", "pick", ".NULL"},
                                {"pick(int)", "static", "kestest.Sample", "pick", "<box int 1>"},
                                {"pick(boolean)", "static", "kestest.Sample", "pick", "<box boolean 1>"},
                                {"pick(int)", "static", "kestest.Sample", "pick", "<box short 1>"},
                                {"pick(int)", "static", "kestest.Sample", "pick", "4"}}),
                Arguments.of("Character.isDigit: one character, then a code point",
                        new String[][] {
                                {"1", "static", "java.lang.Character", "isDigit", "5"},
                                {"0", "static", "java.lang.Character", "isDigit", "x"},
                                {"1", "static", "java.lang.Character", "isDigit", "53"},
                                {"0", "static", "java.lang.Character", "isDigit", "65"},
                                {"1", "static", "java.lang.Character", "isDigit", "<box char 7>"},
                                {"1", "static", "java.lang.Character", "isDigit", "8"}}),
                Arguments.of("String.valueOf: text, a char array, a boxed number, an object",
                        new String[][] {
                                {"x", "static", "java.lang.String", "valueOf", "x"},
                                {"5", "static", "java.lang.String", "valueOf", "5"},
                                {"hi", "static", "java.lang.String", "valueOf", "<array char h i>"},
                                {"42", "static", "java.lang.String", "valueOf", "<box int 42>"},
                                {"[]", "static", "java.lang.String", "valueOf", "<new java.util.ArrayList>"},
                                {"yo", "static", "java.lang.String", "valueOf", "<array char y o>"},
                                {"y", "static", "java.lang.String", "valueOf", "y"}}),
                Arguments.of("Sample.takeColor: each name decides on its own",
                        new String[][] {
                                {"Color:RED", "static", "kestest.Sample", "takeColor", "RED"},
                                {"Color:RED", "static", "kestest.Sample", "takeColor", "red"},
                                {"Color:Green", "static", "kestest.Sample", "takeColor", "Green"},
                                {"!KES static: no overload of kestest.Sample.takeColor accepts ('green'); "
                                        + "candidates: takeColor(kestest.Sample$Color)",
                                        "static", "kestest.Sample", "takeColor", "green"},
                                {"Color:GREEN", "static", "kestest.Sample", "takeColor", "GREEN"}}),
                Arguments.of("Sample.paint: a name of one enum, then a name of both",
                        new String[][] {
                                {"paint(Color)", "static", "kestest.Sample", "paint", "GREEN"},
                                {"!KES static: ambiguous call of kestest.Sample.paint('RED'); candidates: "
                                        + "paint(kestest.Sample$Color), paint(kestest.Sample$Shade)",
                                        "static", "kestest.Sample", "paint", "RED"},
                                {"paint(Shade)", "static", "kestest.Sample", "paint", "dark"},
                                {"paint(Color)", "static", "kestest.Sample", "paint", "Green"}}),
                Arguments.of("varargs: spread only when nothing fits as it stands",
                        new String[][] {
                                {"a-b", "static", "kestest.Sample", "join", "-", "a", "b"},
                                {"1-2", "static", "kestest.Sample", "join", "-", "1", "2"},
                                {"x+y", "static", "kestest.Sample", "join", "+", "<array String x y>"},
                                {"1-b", "static", "kestest.Sample", "join", "-", "1", "b"},
                                {"first:a+0", "static", "kestest.Sample", "spread", "a"},
                                {"spread:1", "static", "kestest.Sample", "spread", "<array String s>"},
                                {"first:b+0", "static", "kestest.Sample", "spread", "b"},
                                {"many(long...)", "static", "kestest.Sample", "many", "3000000000", "1"},
                                {"many(int...)", "static", "kestest.Sample", "many", "2", "1"},
                                {"many(double...)", "static", "kestest.Sample", "many", "2", "0.5"},
                                {"many(int...)", "static", "kestest.Sample", "many", "4", "5"}}),
                Arguments.of("constructors and instance methods",
                        new String[][] {
                                {"2.5", "new", "java.math.BigDecimal", "2.5"},
                                {"12", "new", "java.math.BigDecimal", "12"},
                                {"0", "new", "java.math.BigDecimal", "-0"},
                                {"1E+3", "new", "java.math.BigDecimal", "1e3"},
                                {"fresh/0", "invoke", "<new kestest.Sample>", "describe"},
                                {"x/0", "invoke", "<new kestest.Sample x>", "describe"},
                                {"fresh/5", "invoke", "<new kestest.Sample(int) 5>", "describe"},
                                {"5/0", "invoke", "<new kestest.Sample 5>", "describe"},
                                {"2", "invoke", "hello", "indexOf", "l"},
                                {"1", "invoke", "a5", "indexOf", "5"},
                                {"4", "invoke", "hello", "indexOf", "<box char o>"}}));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("sequences")
    void aNewShapePicksAfreshAfterARememberedOne(String label, String[][] steps) throws Exception {
        for (String[] step : steps) {
            String[] args = new String[step.length - 1];
            for (int i = 1; i < step.length; i++) {
                args[i - 1] = expand(step[i]);
            }
            String expected = step[0];
            String shown = String.join(" ", step);
            if (expected.startsWith("!")) {
                assertEquals(expected.substring(1), kes.refusal(args), shown);
            } else {
                assertEquals(expected, kes.call(args), shown);
            }
        }
    }

    /** {@code <command word...>} stands for the handle that the command answers. */
    private String expand(String text) throws Exception {
        if (!text.startsWith("<")) {
            return text;
        }
        return kes.call(text.substring(1, text.length() - 1).split(" "));
    }

    /** Texts of every kind the conversions tell apart, including the edges of each type's range. */
    private static final String[] TEXTS = {
            "0", "-0", "7", "-7", "127", "128", "-128", "-129", "32767", "32768", "-32769", "65", "9999999",
            "-9999999", "10000000", "16777216", "16777217", "2147483647", "2147483648", "9223372036854775808",
            "1e3", "1E3", "1.0", "1.50", "0.5", "0.1", "-0.0", "1e-3", "1e39", "1e40", "1e400", "12.50e1",
            " 7 ", "+ 7", "- 7", "007", "0.1234567891", "3.4028235e38", "NaN", "Infinity", "-Infinity",
            "1", "true", "FALSE", "yes", "", " ", "x", "5", "ab", "RED", "red", "green", "Green", "GREEN", "DARK",
            "java.lang.String", "int", "0x10", ".", "e3", "-"};

    private static final Class<?>[] TYPES = {
            byte.class, Byte.class, short.class, Short.class, char.class, Character.class, int.class, Integer.class,
            long.class, Long.class, float.class, Float.class, double.class, Double.class, boolean.class,
            Boolean.class, BigInteger.class, BigDecimal.class, String.class, Object.class, CharSequence.class,
            Sample.Color.class, Class.class, List.class};

    @Test
    void whetherTextFitsATypeIsWhatItsConversionSays() throws Exception {
        Types types = new Types();
        for (String text : TEXTS) {
            for (Class<?> type : TYPES) {
                Arg probe = Arg.of(text, new Handles(), "test");
                boolean fits = Convert.fits(probe, type, types);
                Object value = Convert.to(Arg.of(text, new Handles(), "test"), type, types);
                assertEquals(value != Convert.NO, fits, "'" + text + "' as " + type.getName());
                if (fits) {
                    // The shortcut for small whole numbers must build the very value the full conversion builds.
                    assertEquals(value, Convert.to(probe, type, types), "'" + text + "' as " + type.getName());
                }
            }
        }
    }

    /** Methods whose overloads part texts in every way the conversions can. */
    static Stream<Arguments> members() {
        return Stream.of(
                Arguments.of(Math.class, "max"), Arguments.of(Math.class, "abs"),
                Arguments.of(Sample.class, "width"), Arguments.of(Sample.class, "rank"),
                Arguments.of(Sample.class, "pick"), Arguments.of(Sample.class, "join"),
                Arguments.of(Sample.class, "spread"), Arguments.of(Sample.class, "takeColor"),
                Arguments.of(Sample.class, "paint"), Arguments.of(Sample.class, "many"),
                Arguments.of(Character.class, "isDigit"), Arguments.of(String.class, "valueOf"),
                Arguments.of(java.util.Objects.class, "requireNonNull"), Arguments.of(Sample.class, "takeByte"),
                Arguments.of(Enum.class, "valueOf"), Arguments.of(java.math.BigDecimal.class, "valueOf"));
    }

    @ParameterizedTest(name = "{0}.{1}")
    @MethodSource("members")
    void aSiteAnswersAsAFreshSearchForEveryArgument(Class<?> type, String name) throws Exception {
        Handles handles = new Handles();
        Types types = new Types();
        List<String> pool = new ArrayList<>(List.of(TEXTS));
        pool.add(".NULL");
        pool.add(handles.register(42));
        pool.add(handles.register((short) 3));
        pool.add(handles.register('c'));
        pool.add(handles.register(true));
        pool.add(handles.register(new char[] {'h', 'i'}));
        pool.add(handles.register(new String[] {"s"}));
        pool.add(handles.register(new int[] {1}));
        pool.add(handles.register(Sample.Color.RED));
        pool.add(handles.register(String.class));
        List<Invocable> candidates = Members.of(type).methods(name);
        String what = type.getName() + "." + name;
        for (int arity = 0; arity <= 2; arity++) {
            Overloads.Site site = new Overloads.Site(what, candidates, arity);
            int tuples = (int) Math.pow(pool.size(), arity);
            // Twice over, so that the second round answers from what the first remembered.
            for (int round = 0; round < 2; round++) {
                for (int t = 0; t < tuples; t++) {
                    String[] texts = new String[arity];
                    for (int i = 0, rest = t; i < arity; i++, rest /= pool.size()) {
                        texts[i] = pool.get(rest % pool.size());
                    }
                    String shown = what + String.join(", ", texts);
                    String fresh;
                    Overloads.Choice expected = null;
                    try {
                        expected = Overloads.choose("static", what, candidates, args(texts, handles), types);
                        fresh = null;
                    } catch (KesException e) {
                        fresh = e.getMessage();
                    }
                    String remembered;
                    Overloads.Choice actual = null;
                    try {
                        actual = site.choose("static", args(texts, handles), types);
                        remembered = null;
                    } catch (KesException e) {
                        remembered = e.getMessage();
                    }
                    assertEquals(fresh, remembered, shown);
                    if (expected != null) {
                        assertNotNull(actual, shown);
                        assertSame(expected.target(), actual.target(), shown);
                        assertArrayEquals(expected.values(), actual.values(), shown);
                        for (int i = 0; i < arity; i++) {
                            assertSame(expected.type(i), actual.type(i), shown);
                        }
                    }
                }
            }
            assertTrue(site.shapes() <= Overloads.Site.SHAPES, what);
        }
    }

    private static Arg[] args(String[] texts, Handles handles) throws KesException {
        return Arg.of(texts, 0, handles, "static");
    }

    @Test
    void variedArgumentsCannotGrowTheCachesWithoutEnd() throws Exception {
        // Arrays of ever more dimensions: each handle a class of its own, each a new shape for one site.
        for (int dimensions = 1; dimensions <= 3 * Overloads.Site.SHAPES; dimensions++) {
            String array = kes.set.handles().register(Array.newInstance(int.class, new int[dimensions]));
            kes.call("static", "java.util.Objects", "hashCode", array);
            assertTrue(Members.of(java.util.Objects.class).site(Members.Use.STATIC, "hashCode", 1).shapes()
                    <= Overloads.Site.SHAPES);
        }
        // Ever more arguments: each arity a site of its own.
        for (int n = 1; n <= Members.SITES + 50; n++) {
            String[] call = new String[n + 3];
            call[0] = "static";
            call[1] = "java.lang.String";
            call[2] = "format";
            call[3] = "x";
            for (int i = 4; i < call.length; i++) {
                call[i] = "y";
            }
            assertEquals("x", kes.call(call));
            assertTrue(Members.of(String.class).sites() <= Members.SITES);
        }
    }

    @Test
    @Timeout(60)
    void aRememberedShapeDoesNotKeepTheClassOfItsArgumentAlive() throws Exception {
        WeakReference<Class<?>> ref = useAndForgetAClassOfItsOwnLoader();
        for (int i = 0; i < 200 && ref.get() != null; i++) {
            System.gc();
            Thread.sleep(10);
        }
        assertNull(ref.get(), "a class outlived its loader because a call site remembered it");
    }

    private WeakReference<Class<?>> useAndForgetAClassOfItsOwnLoader() throws Exception {
        URL fixtures = Sample.class.getProtectionDomain().getCodeSource().getLocation();
        try (URLClassLoader loader = new URLClassLoader(new URL[] {fixtures}, null)) {
            Class<?> own = loader.loadClass(Sample.class.getName());
            assertTrue(own != Sample.class);
            String handle = kes.set.handles().register(own.getConstructor(String.class).newInstance("own"));
            assertEquals("1", kes.call("static", "java.util.Objects", "nonNull", handle));
            assertEquals("1", kes.call("static", "java.util.Objects", "nonNull", handle), "from the site");
            kes.call("release", handle);
            return new WeakReference<>(own);
        }
    }
}
