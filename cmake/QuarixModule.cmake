# quarix_add_module(NAME SOURCES... [LIBRARIES libs...] [EXPORTS symbols...])
# Builds NAME.voka64: a shared object exporting only its entry points (vokFunction, or a model's
# _vokFunction; a block's mdl* callbacks; and any EXPORTS, for what a test or bench reads), linked
# to the module frame and the host libraries (Quarix::frame). Everything else it holds, the static
# libraries it links included, stays local (a linker version script). The same function serves this build and, installed with
# the CMake package, a user's project: inside this build the module lands in QUARIX_MODULE_DIR and
# joins the quarix_modules target; elsewhere it stays in the project's build folder.
# -fno-gnu-unique keeps template statics from pinning the object, so unloading runs its destructors.
function(quarix_add_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES;EXPORTS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES} ${ARG_UNPARSED_ARGUMENTS})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    SUFFIX ".voka64"
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  if(QUARIX_MODULE_DIR)
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${QUARIX_MODULE_DIR})
  endif()
  set(exported "vokFunction;_vokFunction;mdl*")
  list(APPEND exported ${ARG_EXPORTS})
  list(JOIN exported "; " exported)
  set(version_script ${CMAKE_CURRENT_BINARY_DIR}/${name}.exports)
  file(WRITE ${version_script} "{\n  global: ${exported};\n  local: *;\n};\n")
  target_compile_options(${name} PRIVATE -fno-gnu-unique)
  target_link_options(${name} PRIVATE -Wl,--no-undefined -Wl,--version-script=${version_script})
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${version_script})
  target_link_libraries(${name} PRIVATE Quarix::frame ${ARG_LIBRARIES})
  if(TARGET quarix_modules)
    add_dependencies(quarix_modules ${name})
  endif()
endfunction()
