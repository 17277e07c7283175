# The default window icon, decoded from icons/icon.ico at build time, and the Windows identity of
# the executable (version resource, icon group, manifest).

cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH PELQUIN_NATIVE_DIR)
set(PELQUIN_ICON_FILE ${PELQUIN_NATIVE_DIR}/icons/icon.ico)
# The resource script, with the project's version.
set(PELQUIN_RESOURCE_SCRIPT ${CMAKE_CURRENT_BINARY_DIR}/pelquin.rc)
configure_file(${PELQUIN_NATIVE_DIR}/windows/pelquin.rc.in ${PELQUIN_RESOURCE_SCRIPT} @ONLY)

# The icon's 32 x 32 image as constant RGBA pixels in a generated source.
add_executable(icon_pixels ${PELQUIN_NATIVE_DIR}/tools/icon_pixels.cpp)
target_include_directories(icon_pixels PRIVATE ${BASE_INCLUDE} ${APP_INCLUDE})
target_link_libraries(icon_pixels PRIVATE PkgConfig::PIXBUF)

set(PELQUIN_ICON_PIXELS ${CMAKE_CURRENT_BINARY_DIR}/default_window_icon.cpp)
add_custom_command(
  OUTPUT ${PELQUIN_ICON_PIXELS}
  COMMAND icon_pixels ${PELQUIN_ICON_FILE} ${PELQUIN_ICON_PIXELS}
  DEPENDS icon_pixels ${PELQUIN_ICON_FILE}
  COMMENT "Decoding the default window icon"
  VERBATIM)

add_library(pelquin_icon STATIC ${PELQUIN_ICON_PIXELS})
target_include_directories(pelquin_icon PUBLIC ${APP_INCLUDE})

if(WIN32)
  enable_language(RC)
  target_sources(pelquin PRIVATE ${PELQUIN_RESOURCE_SCRIPT})
else()
  # Elsewhere the test run compiles the resources, so that a broken one fails it.
  find_program(PELQUIN_WINDRES x86_64-w64-mingw32-windres REQUIRED)
  add_test(
    NAME windows_resources
    COMMAND
      ${PELQUIN_WINDRES} --preprocessor=${CMAKE_C_COMPILER} --preprocessor-arg=-E
      --preprocessor-arg=-xc --preprocessor-arg=-DRC_INVOKED -O coff -i ${PELQUIN_RESOURCE_SCRIPT}
      -o ${CMAKE_CURRENT_BINARY_DIR}/pelquin_resources.o)
endif()
