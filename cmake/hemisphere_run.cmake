# The forced heave of the floating hemisphere at K = 1.0 through the whole chain (cmake -P; see
# examples/CMakeLists.txt): kelvo_mesh and kelvo_setup on the validation mesh, kelvo_solve on
# heave_k10.inp, kelvo_fourier on that run alone, then kelvo_check_hemisphere compares the added
# mass and damping with the stored run and with Hulme's.
#   CASE_DIR   examples/hemisphere          WORK_DIR   the run's folder in the build tree
#   MESH, SETUP, SOLVE, FOURIER, CHECKER    the programs and kelvo_check_hemisphere
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(COPY "${CASE_DIR}/input/" DESTINATION "${WORK_DIR}")
# (copied one by one: file(COPY) would skip a validation/ file whose time stamp equals that of
# the input/ file of the same name, as in a fresh checkout, and mesh the smaller free surface)
file(GLOB validation_inputs "${CASE_DIR}/validation/*")
foreach(f ${validation_inputs})
  get_filename_component(name "${f}" NAME)
  file(COPY_FILE "${f}" "${WORK_DIR}/${name}")
endforeach()
file(WRITE "${WORK_DIR}/coarse.inp" "heave_k10.inp\n")

function(run_step name)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE status
    OUTPUT_FILE "${WORK_DIR}/${name}.out" ERROR_FILE "${WORK_DIR}/${name}.err")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${name} ended with status ${status} in ${WORK_DIR}")
  endif()
endfunction()

run_step(kelvo_mesh "${MESH}" /INPUT=defaults.inp /MODE=BATCH)
run_step(kelvo_setup "${SETUP}" /INPUT=setup)
run_step(kelvo_solve "${SOLVE}" /INPUT=heave_k10)
run_step(kelvo_fourier "${FOURIER}" /INPUT=coarse /CYCLES=6)
foreach(check "reference;coarseG1.KTF;5.0;${CASE_DIR}/reference/heave_k10" "table;coarseG1.KTF;5.0")
  execute_process(COMMAND "${CHECKER}" ${check} WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE status
    OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message(STATUS "${out}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "kelvo_check_hemisphere ${check}: ${out}${err}")
  endif()
endforeach()
