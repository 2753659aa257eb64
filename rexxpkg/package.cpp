// Registering, dropping and identifying the package.
#include "entry_points.h"
#include "function_tables.h"
#include "saa.h"
#include "../bridge/bridge_state.h"

#include <cstdio>

namespace {

constexpr const char* kVersion = "192.20030224";

// Applies `op` to each row in turn and never stops at a refusal: each
// refused row gets its own message, and the answers are added up. Nothing
// is undone, so whatever succeeded stays in effect.
template <typename Op>
unsigned long forEachRow(const kes::FunctionRow* rows, std::size_t count, Op op, const char* refusalFormat) {
    unsigned long total = 0;
    for (std::size_t row = 0; row < count; ++row) {
        const APIRET rc = op(rows[row]);
        if (rc != 0) {
            std::fprintf(stderr, refusalFormat, static_cast<int>(rc), rows[row].name);
        }
        total += rc;
    }
    return total;
}

}  // namespace

extern "C" APIRET APIENTRY KESLOADFUNCS(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING result) {
    using namespace kes;
    // "KES" stands for the whole package: any answer but "not registered"
    // (an error included) means someone holds it already.
    if (RexxQueryFunction("KES") != RXFUNC_NOTREG) {
        return fail(result, "-999", "KesLoadFuncs(): 'KES' already registered, aborting!\n");
    }
    // The last row is KesLoadFuncs itself, registered already by the caller.
    const unsigned long total = forEachRow(
        packageFunctionTable, rowCount(packageFunctionTable) - 1,
        [](const FunctionRow& f) { return RexxRegisterFunctionExe(f.name, f.entry); },
        "KesLoadFuncs(): error '%d' while registering function '%s'\n");
    return total != 0 ? fail(result, "-998", nullptr) : answer(result, "0");
}

extern "C" APIRET APIENTRY KESDROPFUNCS(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING result) {
    using namespace kes;
    // Park first and in every case, so an active VM survives the drop and
    // comes back from the next KesLoadJava.
    parkBridgeState();
    const unsigned long total = forEachRow(
        packageFunctionTable, rowCount(packageFunctionTable),
        [](const FunctionRow& f) { return RexxDeregisterFunction(f.name); },
        "KesDropFuncs(): error '%d' while deregistering function '%s'\n");
    return total != 0 ? fail(result, "-998", nullptr) : answer(result, "0");
}

extern "C" APIRET APIENTRY KESVERSION(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING result) {
    return kes::answer(result, kVersion);
}
