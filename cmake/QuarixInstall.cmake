# The installed suite (cmake --install, and the Debian package CPack makes of it), in the layout the
# build tree already has: bin/qx; lib/quarix with the host libraries, the run-time libraries, the
# jar and modules/; share/quarix/codegen; and, for users' extension and block modules, the headers
# under include/ and the CMake package in lib/cmake/Quarix (find_package(Quarix),
# quarix_add_module). The host libraries install themselves (quarix_add_library); the rest is here.
include(CMakePackageConfigHelpers)

# The modules of the suite, and the example model that qx demo simulates; test modules stay in
# the build.
set(quarix_suite_modules
    namecompact valueflatten handlespack handlesunpack rankswap bayerfill odestepper
    aviprobe graphprobe avsinkblock avsourceblock damped_oscillator)
set_target_properties(${quarix_suite_modules} PROPERTIES INSTALL_RPATH "$ORIGIN/..")
install(TARGETS ${quarix_suite_modules} LIBRARY DESTINATION ${QUARIX_INSTALL_LIBDIR}/modules)
install(TARGETS avwritelib avreadlib LIBRARY DESTINATION ${QUARIX_INSTALL_LIBDIR})
get_target_property(quarix_host_jar qx_host_jar JAR_FILE)
install(FILES ${quarix_host_jar} DESTINATION ${QUARIX_INSTALL_LIBDIR})

file(RELATIVE_PATH qx_to_libraries /${CMAKE_INSTALL_BINDIR} /${QUARIX_INSTALL_LIBDIR})
set_target_properties(qx PROPERTIES INSTALL_RPATH "$ORIGIN/${qx_to_libraries}")
install(TARGETS qx RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(quarix_package_dir lib/cmake/Quarix)
install(EXPORT QuarixTargets NAMESPACE Quarix:: DESTINATION ${quarix_package_dir})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/QuarixConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_SOURCE_DIR}/cmake/QuarixConfig.cmake
              ${CMAKE_SOURCE_DIR}/cmake/QuarixModule.cmake
              ${CMAKE_BINARY_DIR}/QuarixConfigVersion.cmake
        DESTINATION ${quarix_package_dir})

# The Debian package: cpack -G DEB in the build folder makes quarix_VERSION_ARCH.deb, installed
# with apt-get install ./quarix_*.deb. Its dependencies are those of the libraries it links
# (dpkg-shlibdeps), the JVM the host loads when a module needs Java, and, recommended, what a
# user's module and qx codegen's programs are built with.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quarix)
set(CPACK_PACKAGE_VENDOR "Quarix developers")
set(CPACK_PACKAGE_CONTACT "Quarix developers <quarix@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Quarix extension suite: the qx host, its modules and SDK")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_STRIP_FILES ON)  # debug information stays in the build
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    ${CMAKE_LIBRARY_OUTPUT_DIRECTORY} ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/modules)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "openjdk-17-jre-headless")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "g++, gcc, cmake, ninja-build, libboost-dev, nlohmann-json3-dev, openmpi-bin, ffmpeg")
include(CPack)
