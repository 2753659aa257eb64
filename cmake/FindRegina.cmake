# Finds Regina REXX: its SAA header (rexxsaa.h) and library (-lregina), as
# the imported target Regina::Regina.
find_path(Regina_INCLUDE_DIR rexxsaa.h)
find_library(Regina_LIBRARY regina)
find_program(Regina_EXECUTABLE regina PATHS /usr/bin NO_DEFAULT_PATH)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Regina
  REQUIRED_VARS Regina_LIBRARY Regina_INCLUDE_DIR
  REASON_FAILURE_MESSAGE "install the Debian packages libregina3-dev and regina-rexx")

if(Regina_FOUND AND NOT TARGET Regina::Regina)
  add_library(Regina::Regina UNKNOWN IMPORTED)
  set_target_properties(Regina::Regina PROPERTIES
    IMPORTED_LOCATION "${Regina_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${Regina_INCLUDE_DIR}")
endif()
mark_as_advanced(Regina_INCLUDE_DIR Regina_LIBRARY Regina_EXECUTABLE)
