#pragma once

namespace app {

/// The program's entry: parses the command line, reads and checks the
/// configuration, builds the collector and starts it. Returns the exit
/// status; some ends of the process (the parser's, `start`'s and the
/// self-update's) exit from within.
int main_program(int argc, char** argv);

}  // namespace app
