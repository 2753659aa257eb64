# The Java rules of the build, in one place: the flags every Java source
# compiles with, classes compiled from a source tree into a folder of their
# own, jars built from such a folder, and JUnit 5 found once.
#
# It uses the JDK the build found before it (Java_JAVAC_EXECUTABLE,
# Java_JAVA_EXECUTABLE, Java_JAR_EXECUTABLE, as FindJava names them); on its
# own it asks FindJava.
#
#   kes_java_classes(TARGET SOURCE_DIR OUT_DIR [CLASSPATH item...] [DEPENDS item...])
#   kes_java_jar(TARGET JAR_FILE SOURCE_DIR [RESOURCES DIR] [VERSION V]
#                [CLASSPATH item...] [DEPENDS item...])
#   kes_java_classpath(VAR item...)
#
# A CLASSPATH item is a path or the name of a target made by these functions
# (its class folder or jar); naming a target also makes the classes wait for
# it and compile again when it changes. DEPENDS names further targets or files.

if(NOT Java_JAVAC_EXECUTABLE OR NOT Java_JAVA_EXECUTABLE OR NOT Java_JAR_EXECUTABLE)
  find_package(Java 17 COMPONENTS Runtime Development)
  if(NOT Java_JAVAC_EXECUTABLE OR NOT Java_JAVA_EXECUTABLE OR NOT Java_JAR_EXECUTABLE)
    message(FATAL_ERROR "A JDK (javac, java, jar) was not found: install the Debian package openjdk-17-jdk-headless")
  endif()
endif()

# Java 17 is the floor; a warning is a fault, in the shipped jar as in the tests.
set(KES_JAVAC_FLAGS --release 17 -encoding UTF-8 -Xlint:all -Werror)

# JUnit 5 from Debian's junit5: the console launcher runs the tests, the API
# jars are what the tests compile against.
set(KES_JUNIT_CONSOLE /usr/share/java/junit-platform-console-standalone.jar)
set(KES_JUNIT_API
  /usr/share/java/junit-jupiter-api.jar
  /usr/share/java/junit-jupiter-params.jar
  /usr/share/java/apiguardian-api.jar
  /usr/share/java/opentest4j.jar)
foreach(jar IN LISTS KES_JUNIT_CONSOLE KES_JUNIT_API)
  if(NOT EXISTS "${jar}")
    message(FATAL_ERROR "JUnit 5 not found (${jar}): install the Debian package junit5")
  endif()
endforeach()

# install_jar() comes from here; kes_java_jar's targets carry the properties it reads.
include(UseJava)

# kes_java_classpath(VAR item...): the items joined into one class path.
function(kes_java_classpath var)
  set(entries "")
  foreach(item IN LISTS ARGN)
    if(TARGET "${item}")
      get_target_property(entry "${item}" KES_JAVA_OUTPUT)
      if(NOT entry)
        message(FATAL_ERROR "${item} is not a target of kes_java_classes or kes_java_jar")
      endif()
      list(APPEND entries "${entry}")
    else()
      list(APPEND entries "${item}")
    endif()
  endforeach()
  string(JOIN ":" path ${entries})
  set(${var} "${path}" PARENT_SCOPE)
endfunction()

# The files and targets a compile waits for: each target item's output file
# (the stamp of a class folder, or the jar) and the target itself.
function(kes_java_dependencies var)
  set(deps "")
  foreach(item IN LISTS ARGN)
    if(TARGET "${item}")
      get_target_property(file "${item}" KES_JAVA_FILE)
      if(file)
        list(APPEND deps "${file}")
      endif()
    endif()
    list(APPEND deps "${item}")
  endforeach()
  set(${var} "${deps}" PARENT_SCOPE)
endfunction()

# kes_java_classes(TARGET SOURCE_DIR OUT_DIR ...): every SOURCE_DIR/**/*.java
# into OUT_DIR, emptied first so that a deleted source leaves no class behind.
# OUT_DIR.stamp marks the compile done.
function(kes_java_classes target source_dir out_dir)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "" "CLASSPATH;DEPENDS")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${source_dir}/*.java")
  if(NOT sources)
    message(FATAL_ERROR "${target}: no Java sources under ${source_dir}")
  endif()
  # Without a class path of its own javac would read CLASSPATH from the environment.
  kes_java_classpath(classpath ${arg_CLASSPATH})
  if(classpath STREQUAL "")
    set(classpath "${out_dir}")
  endif()
  kes_java_dependencies(deps ${arg_CLASSPATH} ${arg_DEPENDS})
  set(stamp "${out_dir}.stamp")
  add_custom_command(
    OUTPUT "${stamp}"
    COMMAND "${CMAKE_COMMAND}" -E rm -rf "${out_dir}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${out_dir}"
    COMMAND "${Java_JAVAC_EXECUTABLE}" ${KES_JAVAC_FLAGS} -cp "${classpath}" -d "${out_dir}" ${sources}
    COMMAND "${CMAKE_COMMAND}" -E touch "${stamp}"
    DEPENDS ${sources} ${deps}
    COMMENT "Compiling the Java classes of ${target}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS "${stamp}")
  set_target_properties(${target} PROPERTIES KES_JAVA_OUTPUT "${out_dir}" KES_JAVA_FILE "${stamp}")
endfunction()

# kes_java_jar(TARGET JAR_FILE SOURCE_DIR ...): the classes of SOURCE_DIR,
# compiled as kes_java_classes does (into JAR_FILE's name with ".classes"),
# in JAR_FILE, with the files under RESOURCES (service registrations) as
# they are, and VERSION as the manifest's Implementation-Version, which
# Package.getImplementationVersion() answers. The target answers
# install_jar() and has JAR_FILE and CLASSDIR as add_jar's targets do.
function(kes_java_jar target jar_file source_dir)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "RESOURCES;VERSION" "CLASSPATH;DEPENDS")
  get_filename_component(jar_dir "${jar_file}" DIRECTORY)
  get_filename_component(jar_name "${jar_file}" NAME_WE)
  set(classes "${CMAKE_CURRENT_BINARY_DIR}/${jar_name}.classes")
  kes_java_classes(${target}_classes "${source_dir}" "${classes}" CLASSPATH ${arg_CLASSPATH} DEPENDS ${arg_DEPENDS})
  set(contents -C "${classes}" .)
  set(resources "")
  if(arg_RESOURCES)
    file(GLOB_RECURSE resources CONFIGURE_DEPENDS "${arg_RESOURCES}/*")
    list(APPEND contents -C "${arg_RESOURCES}" .)
  endif()
  set(manifest "")
  if(arg_VERSION)
    set(manifest_file "${CMAKE_CURRENT_BINARY_DIR}/${jar_name}.manifest")
    file(WRITE "${manifest_file}" "Implementation-Title: ${jar_name}\nImplementation-Version: ${arg_VERSION}\n")
    set(manifest --manifest "${manifest_file}")
  endif()
  add_custom_command(
    OUTPUT "${jar_file}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${jar_dir}"
    COMMAND "${CMAKE_COMMAND}" -E rm -f "${jar_file}"
    COMMAND "${Java_JAR_EXECUTABLE}" --create --file "${jar_file}" ${manifest} ${contents}
    DEPENDS "${classes}.stamp" ${target}_classes ${resources} ${manifest_file}
    COMMENT "Building ${jar_file}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS "${jar_file}")
  set_target_properties(${target} PROPERTIES
    KES_JAVA_OUTPUT "${jar_file}" KES_JAVA_FILE "${jar_file}"
    JAR_FILE "${jar_file}" CLASSDIR "${classes}" INSTALL_FILES "${jar_file}")
endfunction()
