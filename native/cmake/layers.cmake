# The layers' include roots: folders in the build tree that link only a layer's own source
# folders, under the names the sources include them by ("platform/files.h",
# "shell/core/invocation.h"). A library exposes its own root; through the libraries it links it
# sees the layers below it, and a header of a layer above is not found.

cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH PELQUIN_NATIVE_DIR)

# Sets VARIABLE to a new root that links each ENTRY (a folder or a file under SOURCE_DIR) at the
# same place under the root.
function(pelquin_include_root variable source_dir)
  string(REGEX REPLACE "_INCLUDE$" "" name ${variable})
  string(TOLOWER ${name} name)
  set(root ${CMAKE_BINARY_DIR}/include/${name})
  foreach(entry ${ARGN})
    cmake_path(GET entry PARENT_PATH parent)
    file(MAKE_DIRECTORY ${root}/${parent})
    file(CREATE_LINK ${source_dir}/${entry} ${root}/${entry} SYMBOLIC)
  endforeach()
  set(${variable} ${root} PARENT_SCOPE)
endfunction()

pelquin_include_root(BASE_INCLUDE ${PELQUIN_NATIVE_DIR} base)
pelquin_include_root(PLATFORM_INCLUDE ${PELQUIN_NATIVE_DIR} platform)
pelquin_include_root(SHELL_CORE_INCLUDE ${PELQUIN_NATIVE_DIR} shell/core)
pelquin_include_root(SHELL_GTK_INCLUDE ${PELQUIN_NATIVE_DIR} shell/gtk)
# The app: its commands, its context and the dispatch of commands. The start-up over the window
# (lib/run_app) has a root of its own, for the executable and the tests.
pelquin_include_root(APP_INCLUDE ${PELQUIN_NATIVE_DIR}/src commands context lib/dispatch.h)
pelquin_include_root(START_INCLUDE ${PELQUIN_NATIVE_DIR}/src lib/run_app.h)
