// The JNI 1.1 build's class path and creation record. The Rexx tests reach
// these only with an empty default class path, which is all a modern VM
// gives; here the default can be as long as a case needs, so both sides of
// the 1023-byte boundary are tried with both pieces filled. The adapter's
// translation is checked against a real VM that it creates: one per process,
// so every property of the translation is asked of that one VM.
#include "bridge/class_path.h"
#include "bridge/jdk11_invocation.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using kes::assembleClassPath;

constexpr char kGuard = '#';

// An output buffer with guard bytes behind `size`, so a write past the
// size the function was given shows.
struct Out {
    explicit Out(std::size_t size) : size(size), bytes(size + 64, kGuard) {}
    char* data() { return bytes.data(); }
    std::string text() const { return std::string(bytes.data()); }
    bool untouched() const {
        for (char c : bytes) {
            if (c != kGuard) {
                return false;
            }
        }
        return true;
    }
    bool guardsIntact() const {
        for (std::size_t i = size; i < bytes.size(); ++i) {
            if (bytes[i] != kGuard) {
                return false;
            }
        }
        return true;
    }
    std::size_t size;
    std::vector<char> bytes;
};

struct JoinCase {
    const char* defaultPath;
    const char* userPath;
    bool prepend;
    const char* expected;
};

class Join : public ::testing::TestWithParam<JoinCase> {};

TEST_P(Join, WritesTheSeparatorEvenWhenAPartIsEmpty) {
    const JoinCase& c = GetParam();
    Out out(1024);
    ASSERT_TRUE(assembleClassPath(c.defaultPath, c.userPath, c.prepend, out.data(), out.size));
    EXPECT_EQ(c.expected, out.text());
    EXPECT_TRUE(out.guardsIntact());
}

INSTANTIATE_TEST_SUITE_P(Orders, Join,
                         ::testing::Values(JoinCase{"", "", false, ":"}, JoinCase{"", "", true, ":"},
                                           JoinCase{"", "/u", false, ":/u"}, JoinCase{"", "/u", true, "/u:"},
                                           JoinCase{"/d", "", false, "/d:"}, JoinCase{"/d", "", true, ":/d"},
                                           JoinCase{"/d1:/d2", "/u1:/u2", false, "/d1:/d2:/u1:/u2"},
                                           JoinCase{"/d1:/d2", "/u1:/u2", true, "/u1:/u2:/d1:/d2"},
                                           // The separator is the platform's; a ';' inside a piece is just a byte.
                                           JoinCase{"a;b", "c", false, "a;b:c"}));

struct LimitCase {
    std::size_t defaultLength;
    std::size_t userLength;
    bool fits;
};

class Limit : public ::testing::TestWithParam<std::tuple<LimitCase, bool>> {};

// Pieces of 1022 bytes together make 1023 with the separator and are taken;
// one byte more is refused, however the bytes are shared between the pieces,
// and a refusal writes nothing at all.
TEST_P(Limit, TakesUpTo1022BytesOfPartsAndRefusesOneMore) {
    const LimitCase& c = std::get<0>(GetParam());
    const bool prepend = std::get<1>(GetParam());
    const std::string defaultPath(c.defaultLength, 'd');
    const std::string userPath(c.userLength, 'u');
    Out out(1024);
    const bool taken = assembleClassPath(defaultPath.c_str(), userPath.c_str(), prepend, out.data(), out.size);
    ASSERT_EQ(c.fits, taken);
    if (!taken) {
        EXPECT_TRUE(out.untouched());
        return;
    }
    const std::string expected = prepend ? userPath + ":" + defaultPath : defaultPath + ":" + userPath;
    EXPECT_EQ(expected, out.text());
    EXPECT_EQ(c.defaultLength + c.userLength + 1, out.text().size());
    EXPECT_TRUE(out.guardsIntact());
}

INSTANTIATE_TEST_SUITE_P(
    Boundary, Limit,
    ::testing::Combine(::testing::Values(LimitCase{0, 1022, true}, LimitCase{0, 1023, false},
                                         LimitCase{1022, 0, true}, LimitCase{1023, 0, false},
                                         LimitCase{511, 511, true}, LimitCase{511, 512, false},
                                         LimitCase{900, 122, true}, LimitCase{900, 123, false},
                                         LimitCase{1, 1021, true}, LimitCase{1, 1022, false},
                                         LimitCase{1024, 1024, false}),
                       ::testing::Bool()));

// A CLASSPATH value of any length reaches the assembly; it must be measured,
// never copied, before it is refused.
TEST(Limit, RefusesAPieceFarLongerThanTheBufferWithoutWriting) {
    const std::string huge(1 << 20, 'x');
    for (bool prepend : {false, true}) {
        Out out(1024);
        EXPECT_FALSE(assembleClassPath("/d", huge.c_str(), prepend, out.data(), out.size));
        EXPECT_TRUE(out.untouched());
        Out out2(1024);
        EXPECT_FALSE(assembleClassPath(huge.c_str(), "", prepend, out2.data(), out2.size));
        EXPECT_TRUE(out2.untouched());
    }
}

TEST(Limit, NeverWritesPastTheBufferItIsGiven) {
    Out small(8);  // room for 7 bytes and the NUL
    EXPECT_TRUE(assembleClassPath("abc", "def", false, small.data(), small.size));
    EXPECT_EQ("abc:def", small.text());
    EXPECT_TRUE(small.guardsIntact());
    Out tooSmall(8);
    EXPECT_FALSE(assembleClassPath("abcd", "def", false, tooSmall.data(), tooSmall.size));
    EXPECT_TRUE(tooSmall.untouched());
}

// --- The JDK 1.1 initialisation record ---------------------------------------

TEST(Jdk11Defaults, AnswersOnlyToVersion11AndThenLeavesTheRecordAlone) {
    for (jint version : {JNI_VERSION_1_2, JNI_VERSION_1_4, 0}) {
        kes::JDK1_1InitArgs args{};
        args.version = version;
        args.maxHeapSize = 12345;
        EXPECT_EQ(JNI_EVERSION, kes::jdk11GetDefaultJavaVMInitArgs(&args));
        EXPECT_EQ(version, args.version);
        EXPECT_EQ(12345, args.maxHeapSize);
    }
    EXPECT_EQ(JNI_EVERSION, kes::jdk11GetDefaultJavaVMInitArgs(nullptr));
}

// What KesLoadJava relies on: a non-null, empty default class path, the
// version kept, and nothing set that would turn into a VM option.
TEST(Jdk11Defaults, FillsAnEmptyClassPathAndNoSizes) {
    kes::JDK1_1InitArgs args{};
    args.version = JNI_VERSION_1_1;
    args.maxHeapSize = 12345;
    ASSERT_EQ(JNI_OK, kes::jdk11GetDefaultJavaVMInitArgs(&args));
    EXPECT_EQ(JNI_VERSION_1_1, args.version);
    ASSERT_NE(nullptr, args.classpath);
    EXPECT_STREQ("", args.classpath);
    EXPECT_EQ(nullptr, args.properties);
    EXPECT_EQ(0, args.nativeStackSize);
    EXPECT_EQ(0, args.javaStackSize);
    EXPECT_EQ(0, args.minHeapSize);
    EXPECT_EQ(0, args.maxHeapSize);
    EXPECT_EQ(nullptr, args.vfprintf);
    EXPECT_EQ(nullptr, args.exit);
    EXPECT_EQ(nullptr, args.abort);
    EXPECT_EQ(0, args.verbose);
    EXPECT_EQ(0, args.enableVerboseGC);
}

TEST(Jdk11Create, RefusesAnyRecordButVersion11WithoutCreatingAVM) {
    kes::JDK1_1InitArgs args{};
    args.version = JNI_VERSION_1_2;
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    EXPECT_EQ(JNI_EVERSION, kes::jdk11CreateJavaVM(&vm, &env, &args));
    EXPECT_EQ(nullptr, vm);
    EXPECT_EQ(JNI_EVERSION, kes::jdk11CreateJavaVM(&vm, &env, nullptr));
    JavaVM* existing[1];
    jsize count = -1;
    ASSERT_EQ(JNI_OK, JNI_GetCreatedJavaVMs(existing, 1, &count));
    EXPECT_EQ(0, count);
}

std::string printed;  // what the VM wrote through the vfprintf hook

jint captureVfprintf(FILE*, const char* format, va_list args) {
    char buffer[1024];
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    printed += buffer;
    return n;
}

std::string property(JNIEnv* env, const char* name) {
    jclass system = env->FindClass("java/lang/System");
    jmethodID get = env->GetStaticMethodID(system, "getProperty", "(Ljava/lang/String;)Ljava/lang/String;");
    auto value = static_cast<jstring>(env->CallStaticObjectMethod(system, get, env->NewStringUTF(name)));
    if (value == nullptr) {
        return "<unset>";
    }
    const char* chars = env->GetStringUTFChars(value, nullptr);
    std::string text(chars);
    env->ReleaseStringUTFChars(value, chars);
    return text;
}

jlong maxMemory(JNIEnv* env) {
    jclass runtime = env->FindClass("java/lang/Runtime");
    jmethodID get = env->GetStaticMethodID(runtime, "getRuntime", "()Ljava/lang/Runtime;");
    jobject rt = env->CallStaticObjectMethod(runtime, get);
    return env->CallLongMethod(rt, env->GetMethodID(runtime, "maxMemory", "()J"));
}

// The record as KesLoadJava fills it, with the fields a JDK 1.1 program
// could set, translated into the options of a real VM.
TEST(Jdk11Create, TranslatesTheRecordIntoTheVMsOptions) {
    // Once created, the VM writes everything it prints through the print
    // hook; this flag makes it print its flags, property included.
    setenv("JAVA_TOOL_OPTIONS", "-XX:+PrintCommandLineFlags -Dkes.tool=seen", 1);
    kes::JDK1_1InitArgs args{};
    args.version = JNI_VERSION_1_1;
    ASSERT_EQ(JNI_OK, kes::jdk11GetDefaultJavaVMInitArgs(&args));
    char classPath[] = ":/nonexistent/one:/nonexistent/two";
    char first[] = "kes.first=1";
    char spaced[] = "kes.spaced=two words";
    char* properties[] = {first, spaced, nullptr};
    args.classpath = classPath;
    args.properties = properties;
    args.minHeapSize = 16 * 1024 * 1024;
    args.maxHeapSize = 64 * 1024 * 1024;
    args.vfprintf = captureVfprintf;
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    ASSERT_EQ(JNI_OK, kes::jdk11CreateJavaVM(&vm, &env, &args));
    ASSERT_NE(nullptr, vm);
    ASSERT_NE(nullptr, env);
    // The empty entry the record carries would mean the current directory to the VM.
    EXPECT_EQ("/nonexistent/one:/nonexistent/two", property(env, "java.class.path"));
    EXPECT_EQ("1", property(env, "kes.first"));
    EXPECT_EQ("two words", property(env, "kes.spaced"));
    EXPECT_EQ("seen", property(env, "kes.tool"));
    const jlong max = maxMemory(env);
    EXPECT_LE(max, 64LL * 1024 * 1024);
    EXPECT_GT(max, 32LL * 1024 * 1024);
    EXPECT_NE(std::string::npos, printed.find("-XX:+PrintCommandLineFlags")) << printed;
    EXPECT_FALSE(env->ExceptionCheck());
}

}  // namespace
