# Build settings shared by the project's own targets only.
add_library(collector_warnings INTERFACE)
target_compile_options(collector_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Werror)

add_library(collector_sanitizers INTERFACE)
if(COLLECTOR_SANITIZE)
  foreach(san IN LISTS COLLECTOR_SANITIZE)
    target_compile_options(collector_sanitizers INTERFACE -fsanitize=${san})
    target_link_options(collector_sanitizers INTERFACE -fsanitize=${san})
  endforeach()
  target_compile_options(collector_sanitizers INTERFACE -fno-omit-frame-pointer -g)
endif()
target_compile_definitions(collector_sanitizers INTERFACE $<$<CONFIG:Debug>:_GLIBCXX_ASSERTIONS>)
