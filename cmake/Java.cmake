# The Java side: the classes that the natives bind to, the example, and the JUnit tests.
#
# Tests and the example find the generated sample data through the property "samples.dir", the real
# photographs of tests/support/photos through "photos.dir", and the Android log of a test in the
# file that the environment variable HOST_LOG_FILE names.

set(junit_jars apiguardian-api junit-jupiter-api junit-jupiter-engine junit-jupiter-params
  junit-platform-commons junit-platform-console junit-platform-engine junit-platform-launcher
  junit-platform-reporting opentest4j opentest4j-reporting-events opentest4j-reporting-schema
  picocli univocity-parsers)
list(TRANSFORM junit_jars REPLACE "(.+)" "/usr/share/java/\\1.jar")
list(JOIN junit_jars ":" junit_path)

set(java_dir ${PROJECT_BINARY_DIR}/java)
file(GLOB_RECURSE java_sources CONFIGURE_DEPENDS
  java/*.java examples/*.java samples/*.java tests/java/*.java)
add_custom_command(OUTPUT ${java_dir}/compiled.stamp
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${java_dir}/classes
  COMMAND ${JDK_HOME}/bin/javac -encoding UTF-8 -Werror -cp ${junit_path} -d ${java_dir}/classes
    ${java_sources}
  COMMAND ${CMAKE_COMMAND} -E touch ${java_dir}/compiled.stamp
  DEPENDS ${java_sources} COMMENT "Compiling the Java classes")
add_custom_target(java_classes ALL DEPENDS ${java_dir}/compiled.stamp)

set(java ${JDK_HOME}/bin/java -Xcheck:jni -Djava.awt.headless=true
  -Djava.library.path=${CMAKE_LIBRARY_OUTPUT_DIRECTORY} -Dsamples.dir=${PROJECT_BINARY_DIR}/samples
  -Dphotos.dir=${REAL_PHOTO_FOLDER})

# A test fails on a JNI warning of our natives, and not on one that the JDK raises in its own.
set(check_jvm_output ${PROJECT_SOURCE_DIR}/cmake/check-jvm-output.sh)
add_test(NAME check_jvm_output COMMAND ${PROJECT_SOURCE_DIR}/tests/cmake/check_jvm_output_test.sh
  ${check_jvm_output} ${PROJECT_SOURCE_DIR}/tests/cmake/jvm_output ${java_dir}/check_jvm_output)
set_tests_properties(check_jvm_output PROPERTIES LABELS "build")

# Each test class gets a JVM of its own, since the libraries keep process-wide state. Its package is
# its folder under tests/java.
file(GLOB_RECURSE java_tests CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/tests/java
  tests/java/*Test.java)
foreach(file IN LISTS java_tests)
  string(REGEX REPLACE "\\.java$" "" class ${file})
  string(REPLACE "/" "." class ${class})
  cmake_path(GET file PARENT_PATH folder)
  string(REPLACE "/" ";" labels "java/${folder}")
  # The soak tests watch the resident memory of the natives, so the heap is resident from the start,
  # and the interpreter runs the Java code: the compiler's own memory grows for as long as it is
  # still compiling the cycles, which on a busy machine lasts thousands of them.
  # They take longest of the Java tests, so ctest starts them with the test shards, first.
  set(jvm_options "")
  set(cost 0)
  if(folder STREQUAL "soak")
    set(jvm_options -Xint -Xms256m -Xmx256m -XX:+AlwaysPreTouch)
    set(cost 1000)
  endif()
  # The tests in a folder small_heap run as an application does on a device with little memory.
  if(folder MATCHES "(^|/)small_heap$")
    set(jvm_options -Xmx64m)
  endif()
  # The JVM's output is kept in <class>.out, and its JNI warnings are judged there. Under a UTF-8
  # locale the JVM takes any file name that Java can write.
  add_test(NAME ${class} COMMAND ${check_jvm_output} ${java_dir}/${class}.out ${java} ${jvm_options}
    -cp ${java_dir}/classes:${junit_path} org.junit.platform.console.ConsoleLauncher
    --disable-banner --disable-ansi-colors --fail-if-no-tests --select-class ${class})
  set_tests_properties(${class} PROPERTIES LABELS "${labels}" TIMEOUT 600 COST ${cost}
    ENVIRONMENT "HOST_LOG_FILE=${java_dir}/${class}.log;LC_ALL=C.UTF-8")
endforeach()

# java_tests_<folder> builds just what the tests in that folder need; system/ needs all three.
get_property(sample_data GLOBAL PROPERTY SAMPLE_DATA)
set(folders pictor vocalis mirroring)
set(libraries pictor vocalis jskyraservice)
add_custom_target(java_tests)
foreach(folder library IN ZIP_LISTS folders libraries)
  set(data ${sample_data})
  list(FILTER data INCLUDE REGEX "^samples_${folder}_")
  add_custom_target(java_tests_${folder})
  add_dependencies(java_tests_${folder} java_classes ${library} ${data})
  add_dependencies(java_tests java_tests_${folder})
endforeach()
add_custom_target(java_tests_system)
add_dependencies(java_tests_system java_tests_pictor java_tests_vocalis java_tests_mirroring)
add_dependencies(java_tests_pictor hostgl)
add_dependencies(java_tests_vocalis vocalis_with_sample_stages)

# ./run demo starts the example through this script.
list(JOIN java "' '" quoted_java)
file(GENERATE OUTPUT ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/demo
  CONTENT "#!/bin/sh\nexec '${quoted_java}' -cp '${java_dir}/classes' demo.Demo \"$@\"\n"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
