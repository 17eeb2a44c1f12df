# The install test (CTest label "install"), run with cmake -P: installs the
# build BUILD_DIR into a temporary prefix, checks what a user gets there,
# then builds the consumer of CONSUMER_DIR twice, through find_package and
# through pkg-config, with the build's compiler and sanitizer flags (FLAGS),
# and runs it. Installing builds nothing; the temporary folder goes at the
# end, also after a failure.
#   BUILD_DIR CONSUMER_DIR GENERATOR MAKE_PROGRAM CXX LAUNCHER FLAGS LIBDIR
#   PKG_CONFIG OBJDUMP WITH_DIALVEX WITH_SCOUTRA

set(tmp /tmp)
if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
  set(tmp $ENV{TMPDIR})
endif()
string(RANDOM LENGTH 10 ALPHABET abcdefghijklmnopqrstuvwxyz0123456789 id)
set(work ${tmp}/vrx_install_${id})
set(prefix ${work}/prefix)
file(MAKE_DIRECTORY ${work})
separate_arguments(flags UNIX_COMMAND "${FLAGS}")

function(fail text)
  file(REMOVE_RECURSE ${work})
  message(FATAL_ERROR "${text}")
endfunction()

# run(<step> <command...>): runs the command; its output goes to `output`.
function(run step)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    string(JOIN " " command ${ARGN})
    fail("${step} failed (${rc}):\n${command}\n${out}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

run("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# What a user finds: versioned libraries with their links, headers at the
# paths the sources include them by, the package files, the program.
set(libraries commora procyra)
set(files
  include/procyra/control/RadarCtrlExports.h include/procyra/flow/RadarListeners.h
  include/procyra/pipeline/RadarCtrlExports.h include/procyra/pipeline/RadarFilterExports.h
  include/procyra/pipeline/control/RadarDeviceExports.h include/procyra/pipeline/flow/RadarListeners.h
  include/procyra/parameter/RadarParameter.h include/procyra/device/RadarDevice.h include/commora/PtrCtrl.h
  ${LIBDIR}/cmake/Procyra/ProcyraConfig.cmake ${LIBDIR}/pkgconfig/procyra.pc)
if(WITH_DIALVEX)
  list(APPEND libraries dialvex)
  list(APPEND files include/dialvex/controls/DialvexInterface.h include/ui/UiWinTypes.h
    ${LIBDIR}/cmake/Dialvex/DialvexConfig.cmake ${LIBDIR}/pkgconfig/dialvex.pc)
endif()
if(WITH_SCOUTRA)
  list(APPEND files bin/scoutra)
endif()
foreach(library ${libraries})
  list(APPEND files ${LIBDIR}/lib${library}.so ${LIBDIR}/lib${library}.so.1)
  run("reading lib${library}.so" ${OBJDUMP} -p ${prefix}/${LIBDIR}/lib${library}.so)
  if(NOT output MATCHES "SONAME +lib${library}\\.so\\.1\n")
    fail("lib${library}.so has no SONAME lib${library}.so.1:\n${output}")
  endif()
endforeach()
foreach(file ${files})
  if(NOT EXISTS ${prefix}/${file})
    fail("not installed: ${file}")
  endif()
endforeach()

# Every installed header, all in one file: each finds what it includes in
# the installed tree.
file(GLOB_RECURSE headers RELATIVE ${prefix}/include ${prefix}/include/*)
set(text "")
foreach(header ${headers})
  if(NOT header MATCHES "\\.h$")
    fail("not a header under include/: ${header}")
  endif()
  string(APPEND text "#include \"${header}\"\n")
endforeach()
file(WRITE ${work}/headers.cpp "${text}")
run("compiling every installed header" ${CXX} -std=c++20 -fsyntax-only -I${prefix}/include ${work}/headers.cpp)

set(programs radar_consumer)
if(WITH_DIALVEX)
  list(APPEND programs dialvex_consumer)
endif()

# find_package: the consumer names no standard and no include folder.
# The consumer builds through the launcher this build uses, if any.
set(launcher "")
if(LAUNCHER)
  set(launcher "-DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER}")
endif()
run("configuring the consumer" ${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${work}/cmake -G ${GENERATOR}
  -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -DCMAKE_CXX_COMPILER=${CXX} ${launcher}
  "-DCMAKE_CXX_FLAGS=${FLAGS}" -DCMAKE_PREFIX_PATH=${prefix} -DWITH_DIALVEX=${WITH_DIALVEX})
run("building the consumer" ${CMAKE_COMMAND} --build ${work}/cmake)
foreach(program ${programs})
  run("running ${program} (find_package)" ${work}/cmake/${program})
  message(STATUS "${program} (find_package): ${output}")
endforeach()

# pkg-config, as a build without CMake uses it.
file(MAKE_DIRECTORY ${work}/pc)
foreach(program ${programs})
  if(program STREQUAL "dialvex_consumer")
    set(package dialvex)
  else()
    set(package procyra)
  endif()
  run("pkg-config ${package}" ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${prefix}/${LIBDIR}/pkgconfig
    ${PKG_CONFIG} --cflags --libs ${package})
  separate_arguments(package_flags UNIX_COMMAND "${output}")
  run("building ${program} (pkg-config)" ${CXX} -std=c++20 ${flags} ${CONSUMER_DIR}/${program}.cpp
    -o ${work}/pc/${program} ${package_flags})
  run("running ${program} (pkg-config)" ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${prefix}/${LIBDIR}
    ${work}/pc/${program})
  message(STATUS "${program} (pkg-config): ${output}")
endforeach()

file(REMOVE_RECURSE ${work})
