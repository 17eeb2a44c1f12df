# Test of the layer check, run with cmake -P -DCHECK=<CheckLayers.cmake>
# -DFIXTURE=<folder>: the fixture's lower layer includes headers of the
# upper one, spelled root-relative, with angle brackets and from its own
# folder, so the check must fail naming each file and line. A quoted header
# beside the including file is found there first and passes, even where the
# include folders hold one of the same name in the upper layer. Everything
# passes once the two layers are given in the other order.
set(faults)

# check(<includes> <layers> <refused...> NOT <passed...>): runs the check and
# notes every expected refusal missing and every unexpected one present.
function(check includes layers)
  cmake_parse_arguments(ARG "" "" "NOT" ${ARGN})
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${FIXTURE} -DINCLUDES=${includes} -DLAYERS=${layers} -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  # CMake wraps long messages: compare with the white space run together.
  string(REGEX REPLACE "[ \t\n]+" " " flat "${err}")
  set(found)
  if(ARG_UNPARSED_ARGUMENTS AND result EQUAL 0)
    list(APPEND found "${layers}: the check passed upward includes")
  elseif(NOT ARG_UNPARSED_ARGUMENTS AND NOT result EQUAL 0)
    list(APPEND found "${layers}: the check failed includes that go down")
  endif()
  foreach(expected ${ARG_UNPARSED_ARGUMENTS})
    if(NOT flat MATCHES "${expected}")
      list(APPEND found "${includes}: not refused: ${expected}")
    endif()
  endforeach()
  foreach(unexpected ${ARG_NOT})
    if(flat MATCHES "${unexpected}")
      list(APPEND found "${includes}: refused: ${unexpected}")
    endif()
  endforeach()
  if(found)
    list(APPEND found "the check said:\n${out}${err}")
  endif()
  set(faults ${faults} ${found} PARENT_SCOPE)
endfunction()

# The fixture's folder is the only include folder: <Shared.h> is found
# nowhere and not checked, as system headers are.
check(. low=low,high=high
  "low/Low\\.h:5: layer low includes high/High\\.h of layer high"
  "low/LowAngle\\.h:4: layer low includes <high/High\\.h> of layer high"
  "low/LowRelative\\.cpp:3: layer low includes \\.\\./high/High\\.h \\(high/High\\.h\\) of layer high"
  NOT "low/Low\\.h:6:" "LowAngle\\.h:5:" "LowAngle\\.h:6:" "Low_test\\.cpp")
# The upper layer's folder is an include folder too, as platform/ is for the
# library: <Shared.h> is its header, "Shared.h" still the one beside.
check(.,high low=low,high=high
  "low/LowAngle\\.h:5: layer low includes <Shared\\.h> \\(high/Shared\\.h\\) of layer high"
  NOT "low/Low\\.h:6:")
check(.,high high=high,low=low)

if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "${text}")
endif()
