# Build settings shared by the project's own targets only.
# Warnings stop the build only in a developer's build (scripts/test, CI): a
# newer compiler's new warning must not stop someone building the package.
option(COLLECTOR_WERROR "Treat compiler warnings as errors (developer builds)" OFF)
add_library(collector_warnings INTERFACE)
target_compile_options(collector_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow)
if(COLLECTOR_WERROR)
  target_compile_options(collector_warnings INTERFACE -Werror)
endif()
# What each lock guards is written down with common/thread_annotations.h;
# clang checks it.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  target_compile_options(collector_warnings INTERFACE -Wthread-safety)
endif()

option(COLLECTOR_BUILD_FUZZ "Build the libFuzzer targets under fuzz/ (clang only)" OFF)
if(COLLECTOR_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "COLLECTOR_BUILD_FUZZ needs clang: -DCMAKE_CXX_COMPILER=clang++")
  endif()
  if(COLLECTOR_SANITIZE AND NOT COLLECTOR_SANITIZE STREQUAL "address;undefined")
    message(FATAL_ERROR "COLLECTOR_BUILD_FUZZ builds with 'address;undefined', not '${COLLECTOR_SANITIZE}'")
  endif()
  # Coverage for the fuzzer in every project target; the fuzz targets add
  # libFuzzer's main themselves.
  set(COLLECTOR_SANITIZE "fuzzer-no-link;address;undefined")
endif()

add_library(collector_sanitizers INTERFACE)
if(COLLECTOR_SANITIZE)
  foreach(san IN LISTS COLLECTOR_SANITIZE)
    target_compile_options(collector_sanitizers INTERFACE -fsanitize=${san})
    target_link_options(collector_sanitizers INTERFACE -fsanitize=${san})
  endforeach()
  target_compile_options(collector_sanitizers INTERFACE -fno-omit-frame-pointer -g)
endif()
if(COLLECTOR_BUILD_FUZZ)
  # Undefined behaviour stops the fuzzer like a crash, whoever runs the target.
  target_compile_options(collector_sanitizers INTERFACE -fno-sanitize-recover=undefined)
  target_link_options(collector_sanitizers INTERFACE -fno-sanitize-recover=undefined)
endif()
target_compile_definitions(collector_sanitizers INTERFACE $<$<CONFIG:Debug>:_GLIBCXX_ASSERTIONS>)
