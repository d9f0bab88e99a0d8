# Runs the chain of a shipped example on a copy of its input and compares the run with its
# stored reference (cmake -P; see kelvo_reference_run in kelvo.cmake). With REFRESH=ON the
# run's records and summary numbers are written into the reference instead.
#   CASE_DIR    examples/<case>          WORK_DIR  the run's folder in the build tree
#   STEPS       program names, "|"-separated, in chain order
#   PROGRAMS    their executables, "|"-separated
#   COMPARE     files of the run to compare, "|"-separated
#   COMPARATOR  kelvo_compare_reference
string(REPLACE "|" ";" steps "${STEPS}")
string(REPLACE "|" ";" programs "${PROGRAMS}")
string(REPLACE "|" ";" compare "${COMPARE}")

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(COPY "${CASE_DIR}/input/" DESTINATION "${WORK_DIR}")

# Each program's command line, as the examples' READMEs give it.
set(args_kelvo_mesh /INPUT=defaults.inp /MODE=BATCH)
set(args_kelvo_setup /INPUT=setup)
set(args_kelvo_solve /INPUT=solve)
set(args_kelvo_fourier /INPUT=fourier)

list(LENGTH steps count)
math(EXPR last "${count} - 1")
foreach(k RANGE ${last})
  list(GET steps ${k} step)
  list(GET programs ${k} program)
  if(NOT DEFINED args_${step})
    message(FATAL_ERROR "no command line is known for the step ${step}")
  endif()
  execute_process(COMMAND "${program}" ${args_${step}} WORKING_DIRECTORY "${WORK_DIR}"
    RESULT_VARIABLE status OUTPUT_FILE "${WORK_DIR}/${step}.out" ERROR_FILE "${WORK_DIR}/${step}.err")
  if(NOT status EQUAL 0)
    file(READ "${WORK_DIR}/${step}.err" err)
    message(FATAL_ERROR "${step} ended with status ${status} in ${WORK_DIR}\n${err}")
  endif()
endforeach()

set(refresh)
if(REFRESH)
  set(refresh --refresh)
endif()
execute_process(COMMAND "${COMPARATOR}" "${WORK_DIR}" "${CASE_DIR}/reference" ${refresh} ${compare}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the run in ${WORK_DIR} differs from ${CASE_DIR}/reference")
endif()
