# Checks the includes of one game folder against the table in game_modules.cmake.
#   cmake -DMODULE=drive -DFOLDER=<src>/drive [-DSTAMP=<file>] -P check_module_includes.cmake
# Fails (and names every offending file and include) when a file of the folder includes an
# engine internal, a device or third-party library header, or a game folder that its row does
# not allow. Writes STAMP when everything is in order, so the build runs it again only after
# a file of the folder or the table changed.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/game_modules.cmake)

if(NOT MODULE OR NOT FOLDER)
  message(FATAL_ERROR "check_module_includes: give -DMODULE=<name> -DFOLDER=<folder of the module>")
endif()
vantori_module_uses(${MODULE} uses)
set(allowed platform ${MODULE} ${uses})
set(game_folders ${VANTORI_GAME_MODULES} content app)

file(GLOB_RECURSE files LIST_DIRECTORIES false "${FOLDER}/*.h" "${FOLDER}/*.hpp" "${FOLDER}/*.cpp")
set(problems "")
foreach(file ${files})
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  file(RELATIVE_PATH shown ${FOLDER}/.. ${file})
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*$" "\\1" header "${line}")
    foreach(prefix ${VANTORI_FORBIDDEN_INCLUDES})
      string(FIND "${header}" "${prefix}" at)
      if(at EQUAL 0)
        list(APPEND problems "${shown}: includes ${header}, which is below the platform API (game code sees platform/ only)")
      endif()
    endforeach()
    if(header MATCHES "(^|/)\\.\\.(/|$)")
      list(APPEND problems "${shown}: includes ${header}: name headers from an include root (\"state/Enums.h\"), never with ..")
    endif()
    if(header MATCHES "^([A-Za-z_]+)/")
      set(folder ${CMAKE_MATCH_1})
      if(folder IN_LIST game_folders AND NOT folder IN_LIST allowed)
        list(JOIN uses " " shownUses)
        list(APPEND problems "${shown}: includes ${header}, but ${MODULE} may use only: platform ${shownUses}")
      endif()
    endif()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "layering: an include crosses the module table (cmake/game_modules.cmake):\n  ${text}")
endif()
if(STAMP)
  file(WRITE ${STAMP} "${MODULE}: includes point downwards\n")
endif()
