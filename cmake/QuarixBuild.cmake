# The build's own helpers: host libraries, tests, and the folders the top level picks up.
include(GNUInstallDirs)

# quarix_add_library(NAME SHARED|STATIC|INTERFACE|OBJECT [INSTALL] SOURCES...)
# The host library qx_NAME with the aliases quarix::NAME, used inside this build, and Quarix::NAME,
# the name an installed package gives it (so that quarix_add_module reads the same in both). The
# folder's include/ is its public header folder. A shared library is installed with the suite, as
# qx and the modules need it; INSTALL also installs its headers (internal/ folders left out) and
# exports it in QuarixTargets.cmake for users' modules.
function(quarix_add_library name type)
  cmake_parse_arguments(ARG "INSTALL" "" "" ${ARGN})
  set(target qx_${name})
  add_library(${target} ${type} ${ARG_UNPARSED_ARGUMENTS})
  add_library(quarix::${name} ALIAS ${target})
  add_library(Quarix::${name} ALIAS ${target})
  set(scope PUBLIC)
  if(type STREQUAL "INTERFACE")
    set(scope INTERFACE)
  endif()
  set(include_dir ${CMAKE_CURRENT_SOURCE_DIR}/include)
  if(IS_DIRECTORY ${include_dir})
    target_include_directories(${target} ${scope} $<BUILD_INTERFACE:${include_dir}>
                                                  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  endif()
  target_compile_features(${target} ${scope} cxx_std_20)
  if(type STREQUAL "SHARED")
    # The libraries find each other beside themselves once installed.
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
  endif()
  if(NOT ARG_INSTALL)
    if(type STREQUAL "SHARED")
      install(TARGETS ${target} LIBRARY DESTINATION ${QUARIX_INSTALL_LIBDIR})
    endif()
    return()
  endif()
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})
  install(TARGETS ${target} EXPORT QuarixTargets
          LIBRARY DESTINATION ${QUARIX_INSTALL_LIBDIR}
          ARCHIVE DESTINATION ${QUARIX_INSTALL_LIBDIR})
  if(IS_DIRECTORY ${include_dir})
    install(DIRECTORY ${include_dir}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
            PATTERN internal EXCLUDE)
  endif()
endfunction()

# quarix_add_folders(DIR...)
# Adds each folder (relative to the current source folder) in order. A listed folder without a
# CMakeLists.txt stops the configure: a misspelt or missing folder must not drop its module quietly.
function(quarix_add_folders)
  foreach(dir IN LISTS ARGN)
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      message(FATAL_ERROR "The listed folder '${dir}' has no CMakeLists.txt in "
                          "${CMAKE_CURRENT_SOURCE_DIR}: misspelt, or not there (yet)?")
    endif()
  endforeach()
  foreach(dir IN LISTS ARGN)
    add_subdirectory(${dir})
  endforeach()
endfunction()

# quarix_keep_internal(TARGET...): C and C++ symbols hidden unless marked for export, inline
# functions too: for the static cores that modules and run-time libraries link, so that what the
# shared object exports is only what it declares.
function(quarix_keep_internal)
  set_target_properties(${ARGN} PROPERTIES C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden
                                           VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# quarix_use_qx(TARGET...): the program runs the built qx, which it finds as QX_BINARY.
function(quarix_use_qx)
  foreach(target IN LISTS ARGN)
    add_dependencies(${target} qx)
    target_compile_definitions(${target} PRIVATE QX_BINARY="$<TARGET_FILE:qx>")
  endforeach()
endfunction()

# quarix_test_environment(VARIABLE MPI yes|no RUNTIME_LIBRARIES yes|no [ENTRIES VAR=value...])
# Sets VARIABLE to the environment list of a test: the built modules on the search path, then
#   MPI: what a test that starts MPI needs (QUARIX_MPI_TEST_ENVIRONMENT);
#   RUNTIME_LIBRARIES: for tests whose blocks load their run-time library by name (avwritelib.so,
#     avreadlib.so) from their own run path. Under the sanitizers the dlopen interceptor makes the
#     sanitizer runtime the caller, whose run path does not name our lib/, so the environment
#     names the folder instead;
# then the ENTRIES.
function(quarix_test_environment variable)
  cmake_parse_arguments(ARG "" "MPI;RUNTIME_LIBRARIES" "ENTRIES" ${ARGN})
  set(environment "QUARIX_MODULE_DIR=${QUARIX_MODULE_DIR}")
  if(ARG_MPI)
    list(APPEND environment ${QUARIX_MPI_TEST_ENVIRONMENT})
  endif()
  if(ARG_RUNTIME_LIBRARIES AND QUARIX_SANITIZE)
    list(APPEND environment "LD_LIBRARY_PATH=${CMAKE_LIBRARY_OUTPUT_DIRECTORY}")
  endif()
  list(APPEND environment ${ARG_ENTRIES})
  set(${variable} "${environment}" PARENT_SCOPE)
endfunction()

# quarix_add_test(NAME SOURCES... [LIBRARIES libs...] [LABELS labels...] [ENVIRONMENT VAR=value...]
#                 [QX] [RUNTIME_LIBRARIES])
# A GoogleTest binary whose tests CTest runs one by one, with the built modules on the search path;
# QX: it runs the built qx (quarix_use_qx); RUNTIME_LIBRARIES: see quarix_test_environment.
function(quarix_add_test name)
  cmake_parse_arguments(ARG "QX;RUNTIME_LIBRARIES" "" "SOURCES;LIBRARIES;LABELS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE quarix::testing ${ARG_LIBRARIES} GTest::gtest_main GTest::gmock)
  add_dependencies(${name} quarix_modules)
  if(ARG_QX)
    quarix_use_qx(${name})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_LIST ${name}_TESTS PROPERTIES TIMEOUT 300)
  # Discovery flattens list-valued properties, so environment and labels are set by a script that
  # CTest runs after the discovered tests are defined.
  quarix_test_environment(environment MPI NO RUNTIME_LIBRARIES ${ARG_RUNTIME_LIBRARIES}
                          ENTRIES ${ARG_ENVIRONMENT})
  set(properties "ENVIRONMENT [==[${environment}]==]")
  if(ARG_LABELS)
    string(APPEND properties " LABELS [==[${ARG_LABELS}]==]")
  endif()
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  file(WRITE ${script}
    "foreach(test IN LISTS ${name}_TESTS)\n  set_tests_properties(\"\${test}\" PROPERTIES ${properties})\nendforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# quarix_add_mpi_test(NAME COMMAND... [ENVIRONMENT VAR=value...] [RUNTIME_LIBRARIES])
# One CTest entry that starts ranks with mpirun (itself, or through qx): run alone, labelled mpi,
# with the environment of quarix_test_environment(... MPI).
function(quarix_add_mpi_test name)
  cmake_parse_arguments(ARG "RUNTIME_LIBRARIES" "" "COMMAND;ENVIRONMENT" ${ARGN})
  add_test(NAME ${name} COMMAND ${ARG_COMMAND})
  quarix_test_environment(environment MPI YES RUNTIME_LIBRARIES ${ARG_RUNTIME_LIBRARIES}
                          ENTRIES ${ARG_ENVIRONMENT})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "${environment}" TIMEOUT 300 RUN_SERIAL TRUE LABELS mpi)
endfunction()
