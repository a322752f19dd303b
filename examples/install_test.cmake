# Installs the build into a scratch prefix and moves the install away, then, with no build path in
# the environment, runs the installed qx's tour, builds the user projects of examples/ (a model and
# a block module) against the installed package, runs both through the installed qx, writes and
# describes a media file, and imports the installed Python package.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DSCRATCH=... [-DSANITIZED=ON] -P install_test.cmake
file(REMOVE_RECURSE ${SCRATCH})
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed: ${ARGN}\n${out}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()

# Installed in one place, used from another: nothing may lead back to the build or the prefix.
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${SCRATCH}/installed)
file(RENAME ${SCRATCH}/installed ${SCRATCH}/moved)
set(prefix ${SCRATCH}/moved)
foreach(file bin/qx lib/quarix/quarix-host.jar lib/quarix/avwritelib.so lib/quarix/avreadlib.so
             lib/quarix/modules/rankswap.voka64 lib/quarix/modules/avsinkblock.voka64
             include/quarix/sim/block.h lib/cmake/Quarix/QuarixConfig.cmake
             share/quarix/codegen/shared_dspblks/include/hostlib.c)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "the install has no ${file}")
  endif()
endforeach()
set(qx ${CMAKE_COMMAND} -E env --unset=QUARIX_PATH --unset=QUARIX_MODULE_DIR
       --unset=LD_LIBRARY_PATH)
if(SANITIZED)
  # The sanitizers' dlopen hides the writer block's run path (see tools/qx/CMakeLists.txt).
  list(APPEND qx LD_LIBRARY_PATH=${prefix}/lib/quarix)
endif()

file(MAKE_DIRECTORY ${SCRATCH}/work)
run(${qx} ${prefix}/bin/qx demo --dir ${SCRATCH}/work/demo)
if(NOT last_output MATCHES "Demo finished: ([0-9]+) steps passed")
  message(FATAL_ERROR "the installed tour did not finish:\n${last_output}")
endif()

run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples/user_project -B ${SCRATCH}/model -G Ninja
    -DCMAKE_PREFIX_PATH=${prefix})
run(${CMAKE_COMMAND} --build ${SCRATCH}/model)
file(WRITE ${SCRATCH}/work/data.csv "0\n1\n")
run(${qx} QUARIX_PATH=${SCRATCH}/model
    ${prefix}/bin/qx simulate mymodel --solver ode45 --x0 2 --params "[[1]]"
    --options "{\"RelTol\": 1e-9, \"AbsTol\": 1e-12}" --data ${SCRATCH}/work/data.csv)
# x(1) = 2 e^-1
if(NOT last_output MATCHES "\n1,0\\.73575888[0-9]*,0\\.73575888")
  message(FATAL_ERROR "unexpected simulation of mymodel:\n${last_output}")
endif()

run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples/block_module -B ${SCRATCH}/block -G Ninja
    -DCMAKE_PREFIX_PATH=${prefix})
run(${CMAKE_COMMAND} --build ${SCRATCH}/block)
run(${qx} QUARIX_PATH=${SCRATCH}/block ${prefix}/bin/qx sim ${SOURCE_DIR}/examples/block_module/gain.json
    --out ${SCRATCH}/work/gained.json)
file(READ ${SCRATCH}/work/gained.json gained)
if(NOT gained MATCHES "\"data\":\\[2\\.0,4\\.0,6\\.0\\]")
  message(FATAL_ERROR "unexpected simulation of the gain block:\n${gained}")
endif()
# The media commands with their run-time libraries, the details library that mediainfo loads by
# name among them.
run(${qx} ${prefix}/bin/qx write-test-media ${SCRATCH}/work/clip.mp4 --seconds 1)
run(${qx} ${prefix}/bin/qx mediainfo ${SCRATCH}/work/clip.mp4)
if(NOT last_output MATCHES "stream 0: video, h264, 160 x 120")
  message(FATAL_ERROR "unexpected mediainfo of the installed suite:\n${last_output}")
endif()

# The Python package, in Debian's interpreter (not under the sanitizers, whose runtime the
# interpreter would need preloaded; the pytest suite covers that build).
if(NOT SANITIZED AND EXISTS /usr/bin/python3)
  run(${qx} PYTHONPATH=${prefix}/lib/python3/dist-packages /usr/bin/python3 -c
      "print(__import__('quarix').mediainfo('${SCRATCH}/work/clip.mp4')['videoWidthInPixels'])")
  if(NOT last_output MATCHES "^160")
    message(FATAL_ERROR "the installed Python package did not answer:\n${last_output}")
  endif()
endif()
file(REMOVE_RECURSE ${SCRATCH})
