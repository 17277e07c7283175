# Builds each probe in the tree TREE: one with the headers of its layer and those below must
# compile, and one with a header of a layer above must fail at that header, not for another
# reason.

# probe|header: the header of a layer above that the probe must not find; none when it builds.
set(PROBES "platform_below|" "platform_above|shell/core/invocation.h" "app_below|"
           "app_above|shell/gtk/builder.h")

foreach(entry ${PROBES})
  string(REGEX MATCH "^([a-z_]+)\\|(.*)$" entry ${entry})
  set(probe "${CMAKE_MATCH_1}")
  set(header "${CMAKE_MATCH_2}")
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${TREE} --target layer_probe_${probe}
                  RESULT_VARIABLE built OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(header STREQUAL "")
    if(NOT built EQUAL 0)
      message(FATAL_ERROR "${probe} does not compile, though it includes no layer above:\n${output}")
    endif()
    continue()
  endif()
  string(REPLACE "." "\\." pattern ${header})
  if(built EQUAL 0)
    message(FATAL_ERROR "${probe} compiles, though it includes ${header}")
  elseif(NOT output MATCHES "${pattern}[:'] (No such file or directory|file not found)")
    message(FATAL_ERROR "${probe} fails, but not for want of ${header}:\n${output}")
  endif()
endforeach()
