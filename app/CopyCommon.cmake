# cmake -DSOURCE_DIR=... -DTARGET_DIR=... -P CopyCommon.cmake
# Ships the files of SOURCE_DIR beside the program. The options store is the
# user's own once it is there, so it is copied only when TARGET_DIR lacks it;
# every other file (History.rtf) follows the source tree.
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
foreach(f IN LISTS files)
  get_filename_component(dir "${TARGET_DIR}/${f}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  if(f STREQUAL "KestrovaMirandelImpOptions")
    if(NOT EXISTS "${TARGET_DIR}/${f}")
      file(COPY_FILE "${SOURCE_DIR}/${f}" "${TARGET_DIR}/${f}")
    endif()
  else()
    file(COPY_FILE "${SOURCE_DIR}/${f}" "${TARGET_DIR}/${f}" ONLY_IF_DIFFERENT)
  endif()
endforeach()
