# The interface is built by Vite and compiled into the program as a table of Brotli-compressed
# files. vexo_ui_assets(<target>) makes that table a library of its own.
find_program(NPM_EXECUTABLE npm REQUIRED)
find_program(NODE_EXECUTABLE node REQUIRED)

function(vexo_ui_assets target)
  set(ui_out ${CMAKE_BINARY_DIR}/ui)
  set(table ${CMAKE_BINARY_DIR}/generated/ui_assets.cpp)
  file(GLOB_RECURSE ui_sources CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/ui/*.ts ${CMAKE_SOURCE_DIR}/ui/*.svelte ${CMAKE_SOURCE_DIR}/ui/*.css
    ${CMAKE_SOURCE_DIR}/ui/*.html ${CMAKE_SOURCE_DIR}/ui/*.svg ${CMAKE_SOURCE_DIR}/ui/*.js)
  list(FILTER ui_sources EXCLUDE REGEX "\\.test\\.ts$")
  add_custom_command(
    OUTPUT ${table}
    COMMAND ${CMAKE_COMMAND} -E env VEXO_UI_OUT=${ui_out} ${NPM_EXECUTABLE} run --silent build
    COMMAND ${NODE_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/embed-assets.mjs ${ui_out} ${table}
    DEPENDS ${ui_sources} ${CMAKE_SOURCE_DIR}/vite.config.ts ${CMAKE_SOURCE_DIR}/package-lock.json
            ${CMAKE_SOURCE_DIR}/scripts/embed-assets.mjs
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    COMMENT "Building the interface and its asset table"
    VERBATIM)
  add_library(${target} STATIC ${table})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()
