#pragma once
// The two questions a program on the PATH is expected to answer, asked before any window or
// the web engine starts. The launcher has no options of its own besides these.

namespace kv {

// When an argument is --version or --help, prints its one-line answer to standard output
// and returns true: the program then ends.
bool AnswerInfoOption(int argc, char** argv);

}  // namespace kv
