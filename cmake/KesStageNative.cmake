# cmake -DLIBRARY=file -DOUT=file -P KesStageNative.cmake
# Copies a native library for the jar and writes its SHA-256 beside it
# (OUT.sha256): the loader names its cache folder by it without reading the
# library, and checks every copy against it before loading.
get_filename_component(dir "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${dir}")
configure_file("${LIBRARY}" "${OUT}" COPYONLY)
file(SHA256 "${OUT}" hash)
file(WRITE "${OUT}.sha256" "${hash}\n")
