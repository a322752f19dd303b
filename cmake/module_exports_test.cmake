# Every module in MODULE_DIR exports its entry points only: vokFunction (or a model's _vokFunction),
# a block's mdl* callbacks, and the few names a bench reads (ALLOWED, NAME=SYMBOL pairs); nothing
# of the static libraries it links, the host library loader among them.
#   cmake -DMODULE_DIR=... -DNM=nm [-DALLOWED=name=symbol;...] -P module_exports_test.cmake
cmake_minimum_required(VERSION 3.25)
file(GLOB modules ${MODULE_DIR}/*.voka64)
list(LENGTH modules count)
if(count LESS 11)
  message(FATAL_ERROR "only ${count} modules in ${MODULE_DIR}")
endif()
set(failures "")
foreach(module IN LISTS modules)
  get_filename_component(name ${module} NAME_WE)
  execute_process(COMMAND ${NM} -D --defined-only ${module} OUTPUT_VARIABLE listing
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} could not read ${module}")
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${listing}")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^.* " "" symbol "${line}")
    if(symbol MATCHES "^_?vokFunction$" OR symbol MATCHES "^mdl[A-Z][A-Za-z]*$"
       OR "${name}=${symbol}" IN_LIST ALLOWED)
      continue()
    endif()
    string(APPEND failures "${name}.voka64 exports ${symbol}\n")
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "modules export more than their entry points:\n${failures}")
endif()
