# Install rules: `cmake --install <build> --prefix P` gives
#   P/lib/libcommora.so, libprocyra.so, libdialvex.so (versioned, SONAME with
#     the major version), P/bin/scoutra;
#   P/include/: the public headers, at the paths the sources include them by
#     ("procyra/control/RadarCtrlExports.h", "commora/BaseString.h"), so
#     one include folder serves both, and a moved one also at its former
#     path;
#   P/lib/cmake/Procyra (Procyra::procyra, Procyra::commora) and
#     P/lib/cmake/Dialvex (Dialvex::dialvex), P/lib/pkgconfig/procyra.pc and
#     dialvex.pc.
# The installed tree is relocatable: the libraries find each other and the
# program finds them through $ORIGIN, the package files through their own
# folder.
include(CMakePackageConfigHelpers)

# vrx_header_closure(<out> <headers...>): the headers and every header they
# include with quotes, transitively; paths relative to the source folder.
# Includes are found as the build finds them: under the source folder or
# under platform/.
function(vrx_header_closure out)
  set(todo ${ARGN})
  set(done)
  while(todo)
    list(POP_FRONT todo header)
    if(header IN_LIST done)
      continue()
    endif()
    list(APPEND done ${header})
    file(STRINGS ${PROJECT_SOURCE_DIR}/${header} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" name "${line}")
      if(EXISTS ${PROJECT_SOURCE_DIR}/${name})
        list(APPEND todo ${name})
      elseif(EXISTS ${PROJECT_SOURCE_DIR}/platform/${name})
        list(APPEND todo platform/${name})
      else()
        message(FATAL_ERROR "${header} includes \"${name}\", which is not in the source folder")
      endif()
    endforeach()
  endwhile()
  set(${out} ${done} PARENT_SCOPE)
endfunction()

# vrx_install_public_headers(<folder> <marker regex> [MOVED <old>=<new>...]):
# installs every header of <folder> that declares something exported (a line
# matching the marker) and what those headers include, keeping the include
# paths. A public header that moved in the source tree also gets a header at
# its old path that includes the new one, so programs keep their includes.
function(vrx_install_public_headers folder marker)
  cmake_parse_arguments(ARG "" "" "MOVED" ${ARGN})
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/${folder}/*.h)
  set(roots)
  foreach(header ${headers})
    file(STRINGS ${PROJECT_SOURCE_DIR}/${header} marked REGEX "${marker}" LIMIT_COUNT 1)
    if(marked)
      list(APPEND roots ${header})
    endif()
  endforeach()
  vrx_header_closure(public ${roots})
  foreach(header ${public})
    string(REGEX REPLACE "^platform/" "" path ${header})
    get_filename_component(dir ${path} DIRECTORY)
    install(FILES ${PROJECT_SOURCE_DIR}/${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${dir})
  endforeach()
  foreach(pair ${ARG_MOVED})
    string(REPLACE "=" ";" pair ${pair})
    list(GET pair 0 old)
    list(GET pair 1 new)
    if(NOT new IN_LIST public)
      message(FATAL_ERROR "${new} (formerly ${old}) is not a public header")
    endif()
    set(forward ${CMAKE_CURRENT_BINARY_DIR}/moved_headers/${old})
    file(WRITE ${forward} "// Installed at its former path; the header is now ${new}.\n#pragma once\n#include \"${new}\"\n")
    get_filename_component(dir ${old} DIRECTORY)
    install(FILES ${forward} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${dir})
  endforeach()
endfunction()

# vrx_install_package(<name> <targets...>): the CMake package <name>
# (targets <name>::<target>) and the pkg-config file of its lower-case name.
function(vrx_install_package name)
  string(TOLOWER ${name} lower)
  set(dir ${CMAKE_INSTALL_LIBDIR}/cmake/${name})
  install(TARGETS ${ARGN} EXPORT ${name}Targets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(EXPORT ${name}Targets NAMESPACE ${name}:: DESTINATION ${dir})
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/${name}Config.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/package/${name}Config.cmake INSTALL_DESTINATION ${dir})
  write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/package/${name}ConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/package/${name}Config.cmake
                ${CMAKE_CURRENT_BINARY_DIR}/package/${name}ConfigVersion.cmake DESTINATION ${dir})

  # The .pc file names its prefix relative to its own folder, so it stays
  # right whatever prefix the install is given.
  file(RELATIVE_PATH PC_PREFIX ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
  string(REGEX REPLACE "/$" "" PC_PREFIX "${PC_PREFIX}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/${lower}.pc.in ${CMAKE_CURRENT_BINARY_DIR}/package/${lower}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/package/${lower}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()

set_target_properties(commora procyra PROPERTIES INSTALL_RPATH "$ORIGIN")
vrx_install_package(Procyra commora procyra)
vrx_install_public_headers(procyra "VRX_(C_)?EXPORT" MOVED
  procyra/parameter/RadarChipReading.h=procyra/device/RadarChipReading.h
  procyra/pipeline/FileRadarDataSource.h=procyra/device/FileRadarDataSource.h
  procyra/pipeline/RadarListenerDispatcher.h=procyra/device/RadarListenerDispatcher.h
  procyra/pipeline/ReplaySpeedController.h=procyra/device/ReplaySpeedController.h
  procyra/pipeline/RadarCtrlExports.h=procyra/control/RadarCtrlExports.h
  procyra/pipeline/RadarDeviceExports.h=procyra/control/RadarDeviceExports.h
  procyra/pipeline/RadarFilterExports.h=procyra/control/RadarFilterExports.h
  procyra/pipeline/RadarProtocolExports.h=procyra/control/RadarProtocolExports.h
  procyra/pipeline/RadarRegisterListWrite.h=procyra/control/RadarRegisterListWrite.h
  procyra/pipeline/RadarListeners.h=procyra/flow/RadarListeners.h
  procyra/pipeline/control/RadarCtrlExports.h=procyra/control/RadarCtrlExports.h
  procyra/pipeline/control/RadarDeviceExports.h=procyra/control/RadarDeviceExports.h
  procyra/pipeline/control/RadarFilterExports.h=procyra/control/RadarFilterExports.h
  procyra/pipeline/control/RadarProtocolExports.h=procyra/control/RadarProtocolExports.h
  procyra/pipeline/control/RadarRegisterListWrite.h=procyra/control/RadarRegisterListWrite.h
  procyra/pipeline/flow/RadarListeners.h=procyra/flow/RadarListeners.h)

if(TARGET dialvex)
  set_target_properties(dialvex PROPERTIES INSTALL_RPATH "$ORIGIN")
  vrx_install_package(Dialvex dialvex)
  vrx_install_public_headers(dialvex "DIALVEX_API")
endif()

if(TARGET scoutra)
  set_target_properties(scoutra PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
  install(TARGETS scoutra RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The test installs this build into a temporary prefix and builds and runs
# a small program against it twice: through find_package and through
# pkg-config (cmake/InstallTest.cmake).
if(VRX_BUILD_TESTS)
  find_program(VRX_OBJDUMP objdump REQUIRED)
  string(JOIN " " consumer_flags ${VRX_SANITIZE_FLAGS})
  add_test(NAME install_consumer
    COMMAND ${CMAKE_COMMAND}
      -DBUILD_DIR=${CMAKE_BINARY_DIR}
      -DCONSUMER_DIR=${PROJECT_SOURCE_DIR}/cmake/consumer
      -DGENERATOR=${CMAKE_GENERATOR}
      -DMAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}
      -DCXX=${CMAKE_CXX_COMPILER}
      "-DLAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}"
      "-DFLAGS=${consumer_flags}"
      -DPKG_CONFIG=${PKG_CONFIG_EXECUTABLE}
      -DOBJDUMP=${VRX_OBJDUMP}
      -DLIBDIR=${CMAKE_INSTALL_LIBDIR}
      -DWITH_DIALVEX=$<TARGET_EXISTS:dialvex>
      -DWITH_SCOUTRA=$<TARGET_EXISTS:scoutra>
      -P ${PROJECT_SOURCE_DIR}/cmake/InstallTest.cmake)
  set_tests_properties(install_consumer PROPERTIES LABELS install)
endif()
