// Registering the functions that Rexx run from Java may call.
#pragma once

namespace kes {

// Registers the rows of javaSideFunctionTable with the calling thread's
// interpreter, in table order, whatever is registered already, and the
// system exits of the Java API's runs; the interpreter's answers are not
// looked at.
void registerJavaSideFunctions();

}  // namespace kes
