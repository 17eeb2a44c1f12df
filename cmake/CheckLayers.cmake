# The layer check, run with cmake -P:
#   -DROOT=<folder the include paths start from>
#   -DLAYERS=<name>=<folder>,<name>=<folder>,...   from the bottom layer up
# Reads every header and every source that is not a test (*_test.cpp) of each
# layer's folder (not its sub-folders) and fails, naming file and line, when
# one includes ("...") a header of a layer above its own. A header in a
# folder that is no layer (the library's top folder, test helpers) counts as
# below every layer. Tests are not checked: each test program links the
# whole library.
if(NOT DEFINED ROOT OR NOT DEFINED LAYERS)
  message(FATAL_ERROR "CheckLayers.cmake needs -DROOT and -DLAYERS")
endif()
string(REPLACE "," ";" layers "${LAYERS}")

set(names)
set(index 0)
foreach(entry ${layers})
  string(REGEX MATCH "^([^=]+)=(.+)$" ok "${entry}")
  if(NOT ok)
    message(FATAL_ERROR "not <name>=<folder>: ${entry}")
  endif()
  set(name ${CMAKE_MATCH_1})
  list(APPEND names ${name})
  set(folder_of_${name} ${CMAKE_MATCH_2})
  set(rank_of_${name} ${index})
  # The layer of an included header is looked up by its folder.
  string(MAKE_C_IDENTIFIER "${CMAKE_MATCH_2}" key)
  set(layer_at_${key} ${name})
  math(EXPR index "${index} + 1")
endforeach()

set(faults)
foreach(name ${names})
  file(GLOB files ${ROOT}/${folder_of_${name}}/*.h ${ROOT}/${folder_of_${name}}/*.cpp)
  list(FILTER files EXCLUDE REGEX "_test\\.cpp$")
  list(SORT files)
  foreach(file ${files})
    # One list item per line: the characters a CMake list treats specially
    # are taken out first, so every line keeps its number.
    file(READ ${file} text)
    string(REGEX REPLACE "[][;\\]" "_" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    set(number 0)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
        continue()
      endif()
      set(included ${CMAKE_MATCH_1})
      get_filename_component(dir ${included} DIRECTORY)
      string(MAKE_C_IDENTIFIER "${dir}" key)
      if(NOT DEFINED layer_at_${key})
        continue()
      endif()
      set(other ${layer_at_${key}})
      if(rank_of_${other} GREATER rank_of_${name})
        file(RELATIVE_PATH shown ${ROOT} ${file})
        list(APPEND faults "${shown}:${number}: layer ${name} includes ${included} of layer ${other}, which is above it")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n" text)
  string(REPLACE ";" "," order "${names}")
  message(FATAL_ERROR "upward includes between layers (from the bottom: ${order}):\n${text}")
endif()
