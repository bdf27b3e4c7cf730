# Warnings are set per target so that third-party code keeps its own.
option(VEXO_WARNINGS_AS_ERRORS "Fail the build on any warning of our own code" OFF)
# GCC 12 takes the frames of Asio's coroutines, which have their own operator new and delete, for
# mismatched allocations; and our option structs have a default for every member, so naming only
# some of them in an initializer is intended.
function(vexo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
    -Wno-sign-conversion -Wno-mismatched-new-delete -Wno-missing-field-initializers -Werror=return-type
    $<$<BOOL:${VEXO_WARNINGS_AS_ERRORS}>:-Werror>)
endfunction()

# vexo_component(<name> [LIBS <targets...>])
# A library of every .cpp under the calling folder, with alias vexo::<name>.
function(vexo_component name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(target vexo_${name})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_link_libraries(${target} PUBLIC vexo::platform ${ARG_LIBS})
    vexo_warnings(${target})
  else()
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE vexo::platform ${ARG_LIBS})
  endif()
  add_library(vexo::${name} ALIAS ${target})
endfunction()
