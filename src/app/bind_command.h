#pragma once

#include <CLI/CLI.hpp>
#include <ostream>
#include <string>

#include "net/transport.h"

namespace app {

/// What the operator asked of `bind`.
struct BindChoices {
  bool chosen = false;   // the `bind` command was given
  bool write = false;    // merge the proposals into the configuration file
  bool replace = false;  // propose again for names `category_mapping` already has
};

/// Registers the `bind` command with --write and --replace.
void add_bind_command(CLI::App& parser, BindChoices& choices);

/// Exit statuses of `bind`.
inline constexpr int kBindComplete = 0;    // every category mapped or kept
inline constexpr int kBindIncomplete = 1;  // some unmapped, in conflict, or unreadable
inline constexpr int kBindBadUse = 2;

/// Proposes the category mapping of the configuration at `config_path` from
/// the target's and the sources' class lists, prints a table per source and
/// a summary to `out`, and with --write merges the proposals into the file.
int run_bind_command(const std::string& config_path, const BindChoices& choices,
                     net::Transport& transport, std::ostream& out);

}  // namespace app
