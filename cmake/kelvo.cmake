# Common flags and the helpers every folder uses to declare its library and tests.

set(KELVO_WARNINGS -Wall -Wextra)
# Results must not depend on the compiler fusing multiply and add.
set(KELVO_FP_FLAGS -ffp-contract=off)
set(CMAKE_Fortran_FLAGS "${CMAKE_Fortran_FLAGS} -ffp-contract=off")

add_library(kelvo_options INTERFACE)
target_compile_options(kelvo_options INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:${KELVO_WARNINGS} ${KELVO_FP_FLAGS}>)
if(KELVO_SANITIZE)
  # GCC's "undefined" group leaves out float-cast-overflow: a float or double converted to an
  # integer type that cannot hold it (NaN, Inf, 1e12 to int) is undefined and must stop a test too.
  set(KELVO_SAN_FLAGS -fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
      -fno-sanitize-recover=undefined,float-cast-overflow)
  target_compile_options(kelvo_options INTERFACE $<$<COMPILE_LANGUAGE:CXX>:${KELVO_SAN_FLAGS}>)
  # The sanitizers' reports need only the line tables.
  target_compile_options(kelvo_options INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-g1>)
  # Instrumented code is large: a static solver library copied into each of its hundred test
  # programs would take over 15 GB. The sanitized build links the folders' libraries as shared
  # libraries, each held once on disk.
  set(KELVO_LIBRARY_TYPE SHARED)
  target_compile_definitions(kelvo_options INTERFACE KELVO_BOUNDS_CHECK=1)
  target_link_options(kelvo_options INTERFACE ${KELVO_SAN_FLAGS})
else()
  set(KELVO_LIBRARY_TYPE STATIC)
endif()

# kelvo_library(<folder-name> SOURCES ... DEPS ...)
# Declares the library kelvo_<folder-name>. A folder that has no sources yet is an interface library.
function(kelvo_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  set(target kelvo_${name})
  if(ARG_SOURCES)
    add_library(${target} ${KELVO_LIBRARY_TYPE} ${ARG_SOURCES})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC kelvo_options ${ARG_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE kelvo_options ${ARG_DEPS})
  endif()
endfunction()

# kelvo_test(<name> SOURCES ... DEPS ...)
# One GoogleTest executable; its cases are registered with CTest one by one and run in the
# test's own build folder, so that files a test writes never land in the sources. The cases of
# one executable share that folder, so they never run at the same time (one lock per
# executable); different executables run in parallel. GoogleTest's own temporary files (the
# captured output of a case) go to that folder too, never to the system's temporary folder.
function(kelvo_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE kelvo_options ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE
    KELVO_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KELVO_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests")
  set(workdir ${CMAKE_CURRENT_BINARY_DIR}/${name}.work)
  file(MAKE_DIRECTORY ${workdir})
  gtest_discover_tests(${name} WORKING_DIRECTORY ${workdir} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "KELVO_TEST_WORKDIR=${workdir}" ENVIRONMENT_MODIFICATION "TEST_TMPDIR=set:${workdir}"
               RESOURCE_LOCK ${name})
endfunction()

# kelvo_program(<name> SOURCES ... DEPS ...)
function(kelvo_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  # The target is <name>_program (the library of a folder may carry the program's name);
  # the executable is <name> in build/bin.
  add_executable(${name}_program ${ARG_SOURCES})
  target_link_libraries(${name}_program PRIVATE kelvo_options ${ARG_DEPS})
  set_target_properties(${name}_program PROPERTIES OUTPUT_NAME ${name}
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endfunction()

# kelvo_reference_run(<case> STEPS <program>... COMPARE <file>...)
# The CTest case reference_run_<case>: runs the programs in chain order on a copy of
# examples/<case>/input/ in the build tree (the sources are never written) and compares the named
# files of the run with examples/<case>/reference/ (kelvo_compare_reference). The target
# reference_refresh_<case>, built only by name, writes a run's records and summary numbers into
# the reference: a refreshed reference is a commit of its own that says why the numbers moved.
function(kelvo_reference_run case)
  cmake_parse_arguments(ARG "" "" "STEPS;COMPARE" ${ARGN})
  set(programs)
  foreach(step ${ARG_STEPS})
    list(APPEND programs "$<TARGET_FILE:${step}_program>")
  endforeach()
  list(JOIN ARG_STEPS "|" steps)
  list(JOIN programs "|" programs)
  list(JOIN ARG_COMPARE "|" compare)
  set(script_args -DCASE_DIR=${CMAKE_SOURCE_DIR}/examples/${case} "-DSTEPS=${steps}" "-DPROGRAMS=${programs}"
      "-DCOMPARE=${compare}" -DCOMPARATOR=$<TARGET_FILE:kelvo_compare_reference>)
  add_test(NAME reference_run_${case}
    COMMAND ${CMAKE_COMMAND} -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/${case}.run ${script_args}
            -P ${CMAKE_SOURCE_DIR}/cmake/reference_run.cmake)
  # Two threads each, so that the reference runs leave the CPUs to the other tests.
  set_tests_properties(reference_run_${case} PROPERTIES ENVIRONMENT "OMP_NUM_THREADS=2;OPENBLAS_NUM_THREADS=2")
  add_custom_target(reference_refresh_${case}
    COMMAND ${CMAKE_COMMAND} -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/${case}.refresh ${script_args} -DREFRESH=ON
            -P ${CMAKE_SOURCE_DIR}/cmake/reference_run.cmake
    DEPENDS kelvo_compare_reference VERBATIM)
  foreach(step ${ARG_STEPS})
    add_dependencies(reference_refresh_${case} ${step}_program)
  endforeach()
endfunction()
