// An update package: the input written as a ZIP file and unpacked into a
// fresh directory. Beyond the sanitizers, the target checks the promise
// that nothing lands outside that directory.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "common/failure.h"
#include "fuzz_support.h"
#include "service/temp_dir.h"
#include "service/zip_extract.h"

namespace {

namespace fs = std::filesystem;

// Holds the scratch directory of each input for the whole run.
const fs::path& work_dir() {
  static const service::TempDir dir(fs::temp_directory_path());
  return dir.path();
}

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::silence_logger();
  work_dir();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  service::TempDir scratch(work_dir());
  fs::path archive = scratch.path() / "package.zip";
  fs::path target = scratch.path() / "out";
  std::ofstream(archive, std::ios::binary).write(reinterpret_cast<const char*>(data), size);
  fs::create_directory(target);
  try {
    service::extract_zip(archive, target);
  } catch (const common::Failure&) {
  }
  if (names_in(scratch.path()) != std::set<std::string>{"package.zip", "out"} ||
      names_in(work_dir()) != std::set<std::string>{scratch.path().filename()}) {
    std::fprintf(stderr, "extract_zip wrote outside its target directory\n");
    std::abort();
  }
  return 0;
}
