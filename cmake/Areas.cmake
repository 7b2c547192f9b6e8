# Each folder under src/ is one area: an object library whose sources are the
# folder's .cc files. The areas together make the one static library
# `collector`; tests/<area>/ holds the area's tests.
set(COLLECTOR_AREAS common net process source cms service config report state run commands app)

function(collector_area name)
  cmake_parse_arguments(ARG "" "" "DEPS;LIBS" ${ARGN})
  file(GLOB area_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  add_library(area_${name} OBJECT ${area_sources})
  target_include_directories(area_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(area_${name} PUBLIC ${ARG_LIBS} PRIVATE collector_warnings collector_sanitizers)
  foreach(dep IN LISTS ARG_DEPS)
    target_link_libraries(area_${name} PUBLIC area_${dep})
  endforeach()
  target_precompile_headers(area_${name} PRIVATE <nlohmann/json.hpp> <string> <vector>)
endfunction()
