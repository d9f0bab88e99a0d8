# Runs kelvo_mesh, kelvo_setup and kelvo_solve on a shipped example's input with the inputs of its
# physics/ folder over it (cmake -P; see examples/CMakeLists.txt), then checks the run:
#   CASE_DIR       examples/<case>          WORK_DIR  the run's folder in the build tree
#   MESH, SETUP, SOLVE, CHECKER             the programs and kelvo_check_motions
#   SOLVE_INPUT    the solver input of physics/, without ".inp"
#   EXPECT_STATUS  the exit status of kelvo_solve
#   CHECKS         "<file>,<column>,<from t>,<low>,<high>" items, "|"-separated: the largest
#                  |value| of the column from t on must lie in [low, high]
#   PRESENT, ABSENT  files that must, or must not, be left in the run's folder ("|"-separated)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(COPY "${CASE_DIR}/input/" DESTINATION "${WORK_DIR}")
file(COPY "${CASE_DIR}/physics/" DESTINATION "${WORK_DIR}")

function(run_step name status_var)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE status
    OUTPUT_FILE "${WORK_DIR}/${name}.out" ERROR_FILE "${WORK_DIR}/${name}.err")
  set(${status_var} ${status} PARENT_SCOPE)
endfunction()

run_step(kelvo_mesh status "${MESH}" /INPUT=defaults.inp /MODE=BATCH)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "kelvo_mesh ended with status ${status} in ${WORK_DIR}")
endif()
run_step(kelvo_setup status "${SETUP}" /INPUT=setup)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "kelvo_setup ended with status ${status} in ${WORK_DIR}")
endif()
run_step(kelvo_solve status "${SOLVE}" /INPUT=${SOLVE_INPUT})
if(NOT status EQUAL ${EXPECT_STATUS})
  message(FATAL_ERROR "kelvo_solve ended with status ${status}, not ${EXPECT_STATUS}, in ${WORK_DIR}")
endif()

string(REPLACE "|" ";" present "${PRESENT}")
string(REPLACE "|" ";" absent "${ABSENT}")
foreach(f ${present})
  if(NOT EXISTS "${WORK_DIR}/${f}")
    message(FATAL_ERROR "the run in ${WORK_DIR} left no ${f}")
  endif()
endforeach()
foreach(f ${absent})
  if(EXISTS "${WORK_DIR}/${f}")
    message(FATAL_ERROR "the run in ${WORK_DIR} left ${f}")
  endif()
endforeach()

string(REPLACE "|" ";" checks "${CHECKS}")
foreach(check ${checks})
  string(REPLACE "," ";" c "${check}")
  list(GET c 0 file)
  list(GET c 1 column)
  list(GET c 2 from)
  list(GET c 3 low)
  list(GET c 4 high)
  execute_process(COMMAND "${CHECKER}" "${WORK_DIR}/${file}" ${column} ${from} ${low} ${high}
    RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${err}")
  endif()
endforeach()
