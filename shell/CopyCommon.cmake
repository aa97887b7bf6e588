# cmake -DSOURCE_DIR=... -DTARGET_DIR=... -P CopyCommon.cmake
# Copies every file of SOURCE_DIR into TARGET_DIR that TARGET_DIR lacks.
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
foreach(f IN LISTS files)
  if(NOT EXISTS "${TARGET_DIR}/${f}")
    get_filename_component(dir "${TARGET_DIR}/${f}" DIRECTORY)
    file(MAKE_DIRECTORY "${dir}")
    file(COPY_FILE "${SOURCE_DIR}/${f}" "${TARGET_DIR}/${f}")
  endif()
endforeach()
