# Test of the layer check, run with cmake -P -DCHECK=<CheckLayers.cmake>
# -DFIXTURE=<folder>: the fixture's lower layer includes a header of the
# upper one, so the check must fail naming that file and line, and pass
# once the two layers are given in the other order.
function(fail text)
  message(FATAL_ERROR "${text}")
endfunction()

execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${FIXTURE} -DLAYERS=low=low,high=high -P ${CHECK}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(result EQUAL 0)
  fail("the check passed an upward include:\n${out}${err}")
endif()
if(NOT err MATCHES "low/Low\\.h:5: layer low includes high/High\\.h of layer high")
  fail("the check did not name low/Low.h:5:\n${err}")
endif()
if(err MATCHES "Low_test\\.cpp")
  fail("the check read a test:\n${err}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${FIXTURE} -DLAYERS=high=high,low=low -P ${CHECK}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  fail("the check failed includes that go down:\n${out}${err}")
endif()
