# Fails when a dynamic relocation of the shared library LIB names a symbol
# that starts with PATTERN: calls of such functions must bind inside LIB.
execute_process(COMMAND readelf -rW ${LIB} OUTPUT_VARIABLE relocations RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "readelf failed on ${LIB}")
endif()
string(REGEX MATCHALL "[^\n]* ${PATTERN}[A-Za-z0-9_]*[^\n]*" found "${relocations}")
if(found)
  list(JOIN found "\n  " text)
  message(FATAL_ERROR "relocations against ${PATTERN}* in ${LIB}:\n  ${text}")
endif()
message(STATUS "no relocations against ${PATTERN}*")
