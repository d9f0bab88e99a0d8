# Runs kelvo_mesh, kelvo_setup and kelvo_solve on a shipped example's input with the inputs of its
# physics/ folder over it (cmake -P; see examples/CMakeLists.txt), then checks the run:
#   CASE_DIR       examples/<case>          WORK_DIR  the run's folder in the build tree
#   MESH, SETUP, SOLVE, CHECKER             the programs and kelvo_check_motions
#   SOLVE_INPUT    the solver input of physics/, without ".inp"; a list "|"-separated: the runs
#                  one after the other in the same folder (a restart after its first run)
#   EXPECT_STATUS  the exit status of the last kelvo_solve run (the others must end with 0)
#   LISTING        "<file>,<text>": a line of that file must hold the text (optional)
#   CHECKS         "<file>,<column>,<from t>,<low>,<high>" items, "|"-separated: the largest
#                  |value| of the column from t on must lie in [low, high]
#   PRESENT, ABSENT  files that must, or must not, be left in the run's folder ("|"-separated)
#   DECK           "<file>,<points>,<rho g>,<low>,<high>": the deck-pressure file must pass
#                  DECK_CHECKER (kelvo_check_deck) with its largest water depth in [low, high]
#   SLAM           a section force file of the slamming step that must pass SLAM_CHECKER
#                  (kelvo_check_slam): no force out of the water, the largest at water entry
#   EDGE           "<mode>,<file>,<arguments>" items, "|"-separated: kelvo_check_deck_edge (EDGE_CHECKER)
#                  with these arguments, the file in the run's folder: "overtopping" (no water on
#                  deck before the sea rises above the bulwark top) or "front" (the water front
#                  crosses the dry deck at 2 sqrt(g h0), the dam-break relation)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(COPY "${CASE_DIR}/input/" DESTINATION "${WORK_DIR}")
# (copied one by one: file(COPY) would skip a physics/ file whose time stamp equals that of the
# input/ file of the same name, as in a fresh checkout)
file(GLOB physics_inputs "${CASE_DIR}/physics/*")
foreach(f ${physics_inputs})
  get_filename_component(name "${f}" NAME)
  file(COPY_FILE "${f}" "${WORK_DIR}/${name}")
endforeach()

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
string(REPLACE "|" ";" solve_inputs "${SOLVE_INPUT}")
list(LENGTH solve_inputs runs)
set(k 0)
foreach(input ${solve_inputs})
  math(EXPR k "${k} + 1")
  set(want 0)
  if(k EQUAL runs)
    set(want ${EXPECT_STATUS})
  endif()
  run_step(kelvo_solve_${input} status "${SOLVE}" /INPUT=${input})
  if(NOT status EQUAL want)
    message(FATAL_ERROR "kelvo_solve on ${input}.inp ended with status ${status}, not ${want}, in ${WORK_DIR}")
  endif()
endforeach()

if(LISTING)
  string(REPLACE "," ";" l "${LISTING}")
  list(GET l 0 file)
  list(GET l 1 text)
  file(STRINGS "${WORK_DIR}/${file}" hits REGEX "${text}")
  if(NOT hits)
    message(FATAL_ERROR "no line of ${WORK_DIR}/${file} holds \"${text}\"")
  endif()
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

if(DECK)
  string(REPLACE "," ";" c "${DECK}")
  list(GET c 0 file)
  list(GET c 1 points)
  list(GET c 2 rho_g)
  list(GET c 3 low)
  list(GET c 4 high)
  execute_process(COMMAND "${DECK_CHECKER}" "${WORK_DIR}/${file}" ${points} ${rho_g} ${low} ${high}
    RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${err}")
  endif()
endif()

if(SLAM)
  execute_process(COMMAND "${SLAM_CHECKER}" "${WORK_DIR}/${SLAM}" RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${err}")
  endif()
endif()

string(REPLACE "|" ";" edge "${EDGE}")
foreach(check ${edge})
  string(REPLACE "," ";" c "${check}")
  list(POP_FRONT c mode file)
  execute_process(COMMAND "${EDGE_CHECKER}" ${mode} "${WORK_DIR}/${file}" ${c}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${err}")
  endif()
  message(STATUS "${out}")
endforeach()
