# vrx_add_folder_tests(<name> <folder> [QT] LIBS <libs...> [ENVIRONMENT <VAR=value...>])
# Builds one GoogleTest executable from every *_test.cpp in <folder> and
# registers its cases with CTest. Folders without tests add nothing.
# QT: the program gets Qt Widgets and Qt Test and a main() that runs the
# tests inside a QApplication with private user folders
# (cmake/QtGTestMain.cpp). Every test runs with QT_QPA_PLATFORM=offscreen,
# plus the given environment.
function(vrx_add_folder_tests name folder)
  if(NOT VRX_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "QT" "" "LIBS;ENVIRONMENT" ${ARGN})
  file(GLOB test_sources CONFIGURE_DEPENDS ${folder}/*_test.cpp)
  if(NOT test_sources)
    return()
  endif()
  if(ARG_QT)
    add_executable(${name} ${test_sources} ${PROJECT_SOURCE_DIR}/cmake/QtGTestMain.cpp)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Widgets Qt6::Test GTest::gtest GTest::gmock)
  else()
    add_executable(${name} ${test_sources})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  endif()
  # GoogleTest's headers (and Qt Widgets') parsed once per test program
  # (each program keeps its own flags, so its header always matches).
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  if(ARG_QT)
    target_precompile_headers(${name} PRIVATE <QtWidgets>)
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ARG_ENVIRONMENT}")
endfunction()

# Sources of a folder: every .cpp that is not a test.
function(vrx_folder_sources out folder)
  file(GLOB all CONFIGURE_DEPENDS ${folder}/*.cpp)
  list(FILTER all EXCLUDE REGEX "_test\\.cpp$")
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# vrx_add_export_test(<test> <library target> <allow file> [REQUIRED <dynamic list>])
# Fails when the shared library exports a name that no pattern of the
# allow file admits, or lacks a name of the dynamic list (see
# CheckExports.cmake).
function(vrx_add_export_test name target allow)
  if(NOT VRX_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "REQUIRED" "" ${ARGN})
  set(required)
  if(ARG_REQUIRED)
    set(required -DREQUIRED=${ARG_REQUIRED})
  endif()
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -DLIB=$<TARGET_FILE:${target}> -DALLOW=${allow} ${required}
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckExports.cmake)
endfunction()
