#pragma once

#include <CLI/CLI.hpp>

namespace app {

/// Gives `--help` the words of the manual page: Chinese headings, one line
/// per command and option, value names as the manual writes them. Call it
/// after every option and command has been added.
void format_help(CLI::App& parser);

}  // namespace app
