#pragma once

#include <string>
#include <vector>

namespace run {

/// Starts `program` with `arguments` (without the program name), in the
/// current working directory and with the current standard streams, without
/// a shell and without waiting. False, with `error` set, when it cannot.
bool launch_detached(const std::string& program, const std::vector<std::string>& arguments,
                     std::string& error);

}  // namespace run
