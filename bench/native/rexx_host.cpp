// The Rexx side of the floors, in a host with nothing of Kestrane in it:
//   noop LOOP.rexx CALLS REPS    the KES loop against a no-op external
//                                function registered under the name KES
//   start FILE RUNS REPS         RexxStart of in-store source, parsed each
//                                run as jniRexxStart does, and from its image
//   text FILE ARGS               FILE run once with ARGS as its argument,
//                                against a KES that does the least a long
//                                text needs: 'in' looks, 'keep' copies,
//                                'out' and 'echo' copy into a new result
//   script FILE ARGS             the same against the no-op KES
//   threads-image NAME FILE ARG SECONDS T...
//                                the same from the image only, as NAME_T
//   threads LOOP.rexx CALLS SECONDS T...
//                                runs per second of the loop (CALLS no-op
//                                KES calls a run) on T threads: parsed each
//                                run, and from one shared image
// Prints "RESULT name value" lines for bench/run.sh.
#define INCL_REXXSAA
#include <rexxsaa.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>
#include <atomic>

namespace {

// The least an external function can do and still answer a short result:
// its first argument, in the buffer Regina supplies.
APIRET APIENTRY noop(PCSZ, ULONG argc, PRXSTRING argv, PCSZ, PRXSTRING result) {
    if (argc < 1 || argv[0].strptr == nullptr || argv[0].strlength >= result->strlength) {
        return 40;
    }
    std::memcpy(result->strptr, argv[0].strptr, argv[0].strlength);
    result->strlength = argv[0].strlength;
    return 0;
}

// The long-text floor: what any gateway must do with the bytes, no more.
std::string kept;

APIRET APIENTRY leastText(PCSZ, ULONG argc, PRXSTRING argv, PCSZ, PRXSTRING result) {
    if (argc < 1 || argv[0].strptr == nullptr) {
        return 40;
    }
    const std::string verb(argv[0].strptr, argv[0].strlength);
    const RXSTRING* text = argc > 1 && argv[1].strptr != nullptr ? &argv[1] : nullptr;
    const char* from = nullptr;
    std::size_t length = 0;
    if (verb == "keep" && text != nullptr) {
        kept.assign(text->strptr, text->strlength);
    } else if (verb == "out") {
        from = kept.data();
        length = kept.size();
    } else if (verb == "echo" && text != nullptr) {
        from = text->strptr;
        length = text->strlength;
    } else if (verb != "in" || text == nullptr) {
        return 40;
    }
    if (length >= result->strlength) {
        result->strptr = static_cast<char*>(RexxAllocateMemory(length + 1));
        if (result->strptr == nullptr) {
            return 40;
        }
    }
    std::memcpy(result->strptr, from == nullptr ? "" : from, length);
    result->strlength = length;
    return 0;
}

std::string readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "rexx_host: cannot read %s\n", path);
        std::exit(2);
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Run {
    APIRET rc;
    std::string result;
};

// One RexxStart; `image` is used when it holds one and filled when empty.
Run start(std::string& source, const char* arg, RXSTRING& image, bool keepImage) {
    RXSTRING args[1];
    MAKERXSTRING(args[0], const_cast<char*>(arg), std::strlen(arg));
    RXSTRING instore[2];
    MAKERXSTRING(instore[0], &source[0], source.size());
    instore[1] = image;
    char buffer[256];
    RXSTRING result;
    MAKERXSTRING(result, buffer, sizeof buffer);
    SHORT rc = 0;
    Run run;
    run.rc = RexxStart(1, args, "Kestrane", instore, nullptr, RXSUBROUTINE, nullptr, &rc, &result);
    if (result.strptr != nullptr) {
        run.result.assign(result.strptr, result.strlength);
        if (result.strptr != buffer) {
            RexxFreeMemory(result.strptr);
        }
    }
    if (image.strptr == nullptr) {
        if (keepImage) {
            image = instore[1];
        } else if (instore[1].strptr != nullptr) {
            RexxFreeMemory(instore[1].strptr);
        }
    }
    return run;
}

int noopLoop(const char* file, long calls, int reps) {
    std::string source = readFile(file);
    if (RexxRegisterFunctionExe("KES", noop) != 0) {
        std::fprintf(stderr, "rexx_host: cannot register the no-op function\n");
        return 1;
    }
    RXSTRING image{0, nullptr};
    start(source, std::to_string(std::max(calls / 5, 1000L)).c_str(), image, true);
    double best = 1e300;
    const std::string n = std::to_string(calls);
    for (int r = 0; r < reps; ++r) {
        Run run = start(source, n.c_str(), image, true);
        if (run.rc != 0 || run.result.compare(0, 3, "bad") == 0) {
            std::fprintf(stderr, "rexx_host: the loop failed (%ld): %s\n", static_cast<long>(run.rc),
                         run.result.c_str());
            return 1;
        }
        best = std::min(best, std::strtod(run.result.c_str(), nullptr) * 1e9 / static_cast<double>(calls));
    }
    std::printf("RESULT noop_ns %.6g\n", best);
    return 0;
}

double timeRuns(std::string& source, long runs, int reps, RXSTRING& image, bool keepImage) {
    double best = 1e300;
    for (int r = 0; r < reps; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        for (long i = 0; i < runs; ++i) {
            Run run = start(source, "hello", image, keepImage);
            if (run.rc != 0 || run.result != "hello") {
                std::fprintf(stderr, "rexx_host: the trivial script failed\n");
                std::exit(1);
            }
        }
        const std::chrono::duration<double, std::micro> t = std::chrono::steady_clock::now() - t0;
        best = std::min(best, t.count() / static_cast<double>(runs));
    }
    return best;
}

int startRuns(const char* file, long runs, int reps) {
    std::string source = readFile(file);
    RXSTRING none{0, nullptr};
    timeRuns(source, runs / 5 + 100, 1, none, false);
    std::printf("RESULT bare_start_us %.6g\n", timeRuns(source, runs, reps, none, false));
    RXSTRING image{0, nullptr};
    start(source, "hello", image, true);
    std::printf("RESULT bare_image_us %.6g\n", timeRuns(source, runs, reps, image, true));
    RexxFreeMemory(image.strptr);
    return 0;
}

// Runs per second on `n` threads, each registering its own no-op KES, as
// registrations are per thread.
double throughput(const std::string& source, const std::string& calls, double seconds, int n, RXSTRING image) {
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::atomic<bool> stop{false};
    std::vector<long> runs(static_cast<std::size_t>(n), 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < n; ++t) {
        threads.emplace_back([&, t] {
            RexxRegisterFunctionExe("KES", noop);
            std::string mine = source;
            RXSTRING shared = image;
            for (int i = 0; i < 50; ++i) {
                start(mine, calls.c_str(), shared, shared.strptr != nullptr);
            }
            ++ready;
            while (!go.load()) {
                std::this_thread::yield();
            }
            long count = 0;
            while (!stop.load(std::memory_order_relaxed)) {
                start(mine, calls.c_str(), shared, shared.strptr != nullptr);
                ++count;
            }
            runs[static_cast<std::size_t>(t)] = count;
        });
    }
    while (ready.load() < n) {
        std::this_thread::yield();
    }
    const auto t0 = std::chrono::steady_clock::now();
    go = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    for (std::thread& th : threads) {
        th.join();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - t0;
    long total = 0;
    for (long r : runs) {
        total += r;
    }
    return static_cast<double>(total) / elapsed.count();
}

int scriptRun(const char* file, const char* args, RexxFunctionHandler* kes) {
    std::string source = readFile(file);
    if (RexxRegisterFunctionExe("KES", kes) != 0) {
        std::fprintf(stderr, "rexx_host: cannot register the text function\n");
        return 1;
    }
    RXSTRING image{0, nullptr};
    Run run = start(source, args, image, false);
    std::fflush(stdout);
    return run.rc == 0 && run.result == "0" ? 0 : 1;
}

int imageThreadRuns(const char* name, const char* file, const char* arg, double seconds, int argc, char** counts) {
    std::string source = readFile(file);
    RexxRegisterFunctionExe("KES", noop);
    RXSTRING image{0, nullptr};
    start(source, arg, image, true);
    for (int i = 0; i < argc; ++i) {
        const int n = std::atoi(counts[i]);
        std::printf("RESULT %s_%d %.6g\n", name, n, throughput(source, arg, seconds, n, image));
        std::fflush(stdout);
    }
    return 0;
}

int threadRuns(const char* file, const char* calls, double seconds, int argc, char** counts) {
    std::string source = readFile(file);
    // Regina's first call of the process, before the threads race.
    RexxRegisterFunctionExe("KES", noop);
    RXSTRING image{0, nullptr};
    start(source, calls, image, true);
    for (int i = 0; i < argc; ++i) {
        const int n = std::atoi(counts[i]);
        std::printf("RESULT bare_threads_parse_%d %.6g\n", n, throughput(source, calls, seconds, n, RXSTRING{0, nullptr}));
        std::printf("RESULT bare_threads_image_%d %.6g\n", n, throughput(source, calls, seconds, n, image));
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "noop") == 0) {
        return noopLoop(argv[2], std::atol(argv[3]), std::atoi(argv[4]));
    }
    if (argc == 5 && std::strcmp(argv[1], "start") == 0) {
        return startRuns(argv[2], std::atol(argv[3]), std::atoi(argv[4]));
    }
    if (argc == 4 && std::strcmp(argv[1], "text") == 0) {
        return scriptRun(argv[2], argv[3], leastText);
    }
    if (argc == 4 && std::strcmp(argv[1], "script") == 0) {
        return scriptRun(argv[2], argv[3], noop);
    }
    if (argc >= 7 && std::strcmp(argv[1], "threads-image") == 0) {
        return imageThreadRuns(argv[2], argv[3], argv[4], std::atof(argv[5]), argc - 6, argv + 6);
    }
    if (argc >= 6 && std::strcmp(argv[1], "threads") == 0) {
        return threadRuns(argv[2], argv[3], std::atof(argv[4]), argc - 5, argv + 5);
    }
    std::fprintf(stderr, "usage: rexx_host noop LOOP.rexx CALLS REPS | start FILE RUNS REPS | text FILE ARGS | script FILE ARGS | threads-image NAME FILE ARG SECONDS T... | threads LOOP.rexx CALLS SECONDS T...\n");
    return 2;
}
