# resources/ beside the executable: the media tools under the names the app looks for.

set(RESOURCE_DIR ${CMAKE_BINARY_DIR}/resources)
set(RESOURCE_LINKS)
foreach(tool ffmpeg ffprobe mediainfo)
  find_program(${tool}_PROGRAM ${tool} REQUIRED)
  set(link ${RESOURCE_DIR}/${tool}.exe)
  add_custom_command(
    OUTPUT ${link}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${RESOURCE_DIR}
    COMMAND ${CMAKE_COMMAND} -E create_symlink ${${tool}_PROGRAM} ${link}
    VERBATIM)
  list(APPEND RESOURCE_LINKS ${link})
endforeach()
add_custom_target(pelquin_resources ALL DEPENDS ${RESOURCE_LINKS})
add_dependencies(pelquin pelquin_resources)
