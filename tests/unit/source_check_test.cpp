// Which sources are kept from Regina, checked against Regina itself: a
// source the check lets through must never crash the interpreter, each in
// a child process of its own.
#include "bridge/source_check.h"

#define INCL_REXXSAA
#include <rexxsaa.h>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

std::string shown(const std::string& s) {
    std::string out;
    for (const char c : s) {
        if (static_cast<unsigned char>(c) < 0x20) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

// How RexxStart of `source` in store ended in a child: -1 when it was
// killed by a signal, else the run's return code (0 or a negative error).
int runInChild(const std::string& source) {
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        RXSTRING instore[2] = {{source.size(), const_cast<char*>(source.data())}, {0, nullptr}};
        RXSTRING result{0, nullptr};
        SHORT code = 0;
        const APIRET rc = RexxStart(0, nullptr, "check", instore, nullptr, RXSUBROUTINE, nullptr, &code, &result);
        _exit(rc == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? -1 : WEXITSTATUS(status);
}

TEST(SourceCheck, NoClauseAtAll) {
    const std::vector<std::string> nothing = {
        "", " ", "\n", "\t\r\n\f\v", ";", ";;", " ; /* x */ ;", "/* */", "/* /* nested */ */", "-- comment",
        "-- one\n-- two\n", "#!/usr/bin/regina", "#!/usr/bin/regina\n;\n", "\x1a", ",", "/*\n*/\n", "/* -- */",
        "#!x\n\x1a", " ,\n;", ", /* */", "\r", "#!\r", ";\n\x1a", ",\r", "-- x\t"};
    for (const std::string& s : nothing) {
        EXPECT_TRUE(kes::runsNothing(s)) << '[' << s << ']';
        // Each of these is one Regina cannot be handed.
        EXPECT_EQ(runInChild(s), -1) << '[' << s << "] no longer crashes the interpreter";
    }
}

TEST(SourceCheck, ClausesOrErrorsOfTheirOwn) {
    const std::vector<std::string> program = {
        "nop", "x", ":", "/* open", "/* a */ b", "-- c\nd", "\n#!x", "#!x\ny", "\x1a say 1", "'' ;", "a\x1a",
        "*/", "/", "-", "/ *", ", ;", ",x", "#!a\rx", "-- a\rx", "-- a\tx", ";\x1a", "--\x01", "\x1a\x1a"};
    for (const std::string& s : program) {
        EXPECT_FALSE(kes::runsNothing(s)) << '[' << s << ']';
    }
}

// Random sources from the characters that make up "nothing", with a few
// that do not: whatever the check lets through, Regina survives, and
// whatever it keeps back is one Regina would have crashed on, so the check
// takes nothing from a program that would have run or failed on its own.
TEST(SourceCheck, WhatPassesNeverCrashesRegina) {
    const std::vector<std::string> pieces = {" ", "\n", "\t", "\r", ";", ",", "/*", "*/", "--", "#!", "\x1a",
                                             "x", "'", "\"", "/", "*", "-", "\f", ":", "\v", "\x01"};
    std::mt19937 random(20261222);
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(1, 8);
    int letThrough = 0;
    for (int i = 0; i < 1500; ++i) {
        std::string s;
        for (int n = length(random); n > 0; --n) {
            s += pieces[piece(random)];
        }
        if (!kes::runsNothing(s)) {
            ++letThrough;
            ASSERT_NE(runInChild(s), -1) << "Regina crashed on [" << shown(s) << "], which the check let through";
        } else {
            EXPECT_EQ(runInChild(s), -1) << "the check kept back [" << shown(s) << "], which Regina runs";
        }
    }
    EXPECT_GT(letThrough, 100);  // the pieces must reach the interesting side too
}

TEST(SourceCheck, FirstNul) {
    using namespace std::string_literals;
    EXPECT_EQ(kes::firstNul("say 1"), std::nullopt);
    EXPECT_EQ(kes::firstNul(""), std::nullopt);
    EXPECT_EQ(kes::firstNul("\0"s), 0u);
    EXPECT_EQ(kes::firstNul("x=1\0;\0"s), 3u);
}

}  // namespace
