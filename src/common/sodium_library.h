#pragma once

namespace common {

/// Readies libsodium once per process, before any of its functions is used;
/// throws common::Failure (kSystem) with `failure` when it cannot be.
void ensure_sodium(const char* failure);

}  // namespace common
