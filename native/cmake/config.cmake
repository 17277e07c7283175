# The main window's permission references, config/capabilities/main.json, compiled into the
# executable as text. Editing the file re-runs the configuration.

cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH PELQUIN_NATIVE_DIR)
set(PELQUIN_CAPABILITY_FILE ${PELQUIN_NATIVE_DIR}/config/capabilities/main.json)
set(PELQUIN_CAPABILITY_SOURCE ${CMAKE_BINARY_DIR}/generated/main_window_capability.cpp)

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PELQUIN_CAPABILITY_FILE})
file(READ ${PELQUIN_CAPABILITY_FILE} PELQUIN_CAPABILITY_HEX HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," PELQUIN_CAPABILITY_BYTES
                     "${PELQUIN_CAPABILITY_HEX}")
file(CONFIGURE OUTPUT ${PELQUIN_CAPABILITY_SOURCE} @ONLY CONTENT [[
// Generated from config/capabilities/main.json.
#include "context/capability_data.h"

namespace context {
namespace {
const unsigned char kBytes[] = {@PELQUIN_CAPABILITY_BYTES@};
}  // namespace

std::string_view main_window_capability() {
  return {reinterpret_cast<const char*>(kBytes), sizeof kBytes};
}

}  // namespace context
]])

add_library(pelquin_config STATIC ${PELQUIN_CAPABILITY_SOURCE})
target_include_directories(pelquin_config PUBLIC ${APP_INCLUDE})
