#pragma once
// The two questions a program on the PATH is expected to answer, asked before any window or
// the web engine starts, and the refusal of any other option. The launcher has no options of
// its own besides these; Qt's own (-style, -platform, -display, ...) still work.

namespace kv {

// When an argument is --version or --help, prints its one-line answer to standard output
// and returns true: the program then ends.
bool AnswerInfoOption(int argc, char** argv);

// Given the arguments the application object left (it removes the ones Qt knows): when one
// is still an option, says so in one line on standard error and returns true: the program
// then ends with 2.
bool RefuseUnknownOption(int argc, char** argv);

}  // namespace kv
