# The tour's stop files begin with the rank their registration gives, so that listing demo/ shows
# the tour in its order: a rank changed without renaming the file (or the other way) fails here.
#   cmake -DDEMO_DIR=... -P stop_names_test.cmake
file(GLOB stops RELATIVE ${DEMO_DIR} ${DEMO_DIR}/*.cpp)
if(NOT stops)
  message(FATAL_ERROR "no stop files in ${DEMO_DIR}")
endif()
foreach(stop IN LISTS stops)
  file(STRINGS ${DEMO_DIR}/${stop} registrations REGEX "^QX_REGISTER_DEMO_STEP\\(")
  list(LENGTH registrations count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "${stop} registers ${count} stops; a stop file registers one")
  endif()
  string(REGEX REPLACE "^QX_REGISTER_DEMO_STEP\\(([0-9]+),.*" "\\1" rank "${registrations}")
  if(NOT stop MATCHES "^${rank}_[a-z0-9_]+\\.cpp$")
    message(FATAL_ERROR "${stop} registers the stop of rank ${rank}: name it ${rank}_NAME.cpp")
  endif()
endforeach()
