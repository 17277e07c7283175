# The front end: built with Vite, then compressed into the executable.

# Each build tree builds its own copy into its own dist/, so trees built side by side never
# share one.
set(DIST_DIR ${CMAKE_BINARY_DIR}/dist)
set(FRONTEND_STAMP ${CMAKE_BINARY_DIR}/frontend.stamp)

file(GLOB_RECURSE FRONTEND_INPUTS CONFIGURE_DEPENDS ${PROJECT_ROOT}/src/* ${PROJECT_ROOT}/public/*)
list(APPEND FRONTEND_INPUTS ${PROJECT_ROOT}/index.html ${PROJECT_ROOT}/package.json
     ${PROJECT_ROOT}/package-lock.json ${PROJECT_ROOT}/vite.config.ts ${PROJECT_ROOT}/tsconfig.json)
# With the Node and npm that scripts/setup fetched into .node/, where it did.
add_custom_command(
  OUTPUT ${FRONTEND_STAMP} ${DIST_DIR}/index.html
  COMMAND ${CMAKE_COMMAND} -E env --modify PATH=path_list_prepend:${PROJECT_ROOT}/.node/bin npm
          run build -- --outDir ${DIST_DIR} --emptyOutDir
  COMMAND ${CMAKE_COMMAND} -E touch ${FRONTEND_STAMP}
  WORKING_DIRECTORY ${PROJECT_ROOT}
  DEPENDS ${FRONTEND_INPUTS}
  COMMENT "Building the front end"
  VERBATIM USES_TERMINAL)

pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0)
add_executable(embed_assets tools/embed_assets.cpp)
target_link_libraries(embed_assets PRIVATE PkgConfig::BROTLI PkgConfig::GLIB)

set(GENERATED_ASSETS ${CMAKE_BINARY_DIR}/generated/embedded_assets.cpp)
add_custom_command(
  OUTPUT ${GENERATED_ASSETS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND embed_assets ${DIST_DIR} ${GENERATED_ASSETS}
  DEPENDS embed_assets ${FRONTEND_STAMP}
  COMMENT "Embedding the front end"
  VERBATIM)
add_library(pelquin_assets STATIC ${GENERATED_ASSETS})
target_include_directories(pelquin_assets PUBLIC ${APP_INCLUDE})
target_link_libraries(pelquin_assets PUBLIC pelquin_shell_core)
