# cmake -DLIBRARY=file -DOUT=file [-DOBJCOPY=objcopy] -P KesStageNative.cmake
# Copies a native library for the jar, without its debugging sections when
# OBJCOPY is given (a seventeenth of the size, so the jar and each VM's
# first read of it are smaller; the symbols stay), and writes its SHA-256
# beside it (OUT.sha256), by which the loader names its cache folder.
get_filename_component(dir "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${dir}")
if(OBJCOPY)
  execute_process(COMMAND "${OBJCOPY}" --strip-debug "${LIBRARY}" "${OUT}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${OBJCOPY} --strip-debug ${LIBRARY} failed")
  endif()
else()
  configure_file("${LIBRARY}" "${OUT}" COPYONLY)
endif()
file(SHA256 "${OUT}" hash)
file(WRITE "${OUT}.sha256" "${hash}\n")
