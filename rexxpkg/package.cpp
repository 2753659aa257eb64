// Registering, dropping and identifying the package.
#include "entry_points.h"
#include "function_tables.h"
#include "saa.h"
#include "../bridge/bridge_state.h"

#include <cstdio>

namespace {

constexpr const char* kVersion = "192.20030224";

}  // namespace

extern "C" APIRET APIENTRY KESLOADFUNCS(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING result) {
    using namespace kes;
    // "KES" stands for the whole package: any answer but "not registered"
    // (an error included) means someone holds it already.
    if (RexxQueryFunction("KES") != RXFUNC_NOTREG) {
        return fail(result, "-999", "KesLoadFuncs(): 'KES' already registered, aborting!\n");
    }
    // Refusals are counted, not undone: whatever did register stays usable.
    unsigned long total = 0;
    for (std::size_t row = 0; row + 1 < rowCount(packageFunctionTable); ++row) {
        const FunctionRow& f = packageFunctionTable[row];
        const APIRET rc = RexxRegisterFunctionExe(f.name, f.entry);
        if (rc != 0) {
            std::fprintf(stderr, "KesLoadFuncs(): error '%d' while registering function '%s'\n",
                         static_cast<int>(rc), f.name);
        }
        total += rc;
    }
    return total != 0 ? fail(result, "-998", nullptr) : answer(result, "0");
}

extern "C" APIRET APIENTRY KESDROPFUNCS(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING result) {
    using namespace kes;
    // Park first and in every case, so an active VM survives the drop and
    // comes back from the next KesLoadJava.
    parkBridgeState();
    unsigned long total = 0;
    for (const FunctionRow& f : packageFunctionTable) {
        const APIRET rc = RexxDeregisterFunction(f.name);
        if (rc != 0) {
            std::fprintf(stderr, "KesDropFuncs(): error '%d' while deregistering function '%s'\n",
                         static_cast<int>(rc), f.name);
        }
        total += rc;
    }
    return total != 0 ? fail(result, "-998", nullptr) : answer(result, "0");
}

extern "C" APIRET APIENTRY KESVERSION(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING result) {
    return kes::answer(result, kVersion);
}
