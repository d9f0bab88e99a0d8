# Forced pitch of the coarse Wigley hull (examples/wigley/physics/pitch.inp, 1 degree at 8 s) through
# the whole chain twice (cmake -P; see examples/CMakeLists.txt): once with the inputs' length scale
# ALENGTH = 100 and once with ALENGTH = 1 in kelvo_setup and kelvo_solve, each run analysed by
# kelvo_fourier alone; the pitch added mass and damping of the two must agree, as a length scale
# is only the unit the solver works in, and the last column of both force files must hold the
# pitch angle, 1 degree in radians.
#   CASE_DIR   examples/wigley          WORK_DIR   the runs' folder in the build tree
#   MESH, SETUP, SOLVE, FOURIER, CHECKER, SERIES_CHECKER
#              the programs, kelvo_check_forward and kelvo_check_motions
file(REMOVE_RECURSE "${WORK_DIR}")

function(run_step dir name)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${dir}" RESULT_VARIABLE status
    OUTPUT_FILE "${dir}/${name}.out" ERROR_FILE "${dir}/${name}.err")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${name} ended with status ${status} in ${dir}")
  endif()
endfunction()

foreach(scale 100 1)
  set(dir "${WORK_DIR}/alength_${scale}")
  file(MAKE_DIRECTORY "${dir}")
  file(COPY "${CASE_DIR}/input/" DESTINATION "${dir}")
  foreach(name defaults.inp pitch.inp)
    file(COPY_FILE "${CASE_DIR}/physics/${name}" "${dir}/${name}")
  endforeach()
  foreach(name setup.inp pitch.inp)
    file(READ "${dir}/${name}" text)
    string(REPLACE "ALENGTH = 100.0" "ALENGTH = ${scale}.0" text "${text}")
    file(WRITE "${dir}/${name}" "${text}")
  endforeach()
  file(WRITE "${dir}/pitch_only.inp" "pitch.inp\n")
  run_step("${dir}" kelvo_mesh "${MESH}" /INPUT=defaults.inp /MODE=BATCH)
  run_step("${dir}" kelvo_setup "${SETUP}" /INPUT=setup)
  run_step("${dir}" kelvo_solve "${SOLVE}" /INPUT=pitch)
  run_step("${dir}" kelvo_fourier "${FOURIER}" /INPUT=pitch_only /CYCLES=2)
  execute_process(COMMAND "${SERIES_CHECKER}" "${dir}/pitch.frc" 8 0 0.017453 0.017454
    RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${err}")
  endif()
endforeach()

execute_process(COMMAND "${CHECKER}" same "${WORK_DIR}/alength_100/pitch_onlyG1.KTF"
                        "${WORK_DIR}/alength_1/pitch_onlyG1.KTF" 5 5 0.01
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
message(STATUS "${out}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "kelvo_check_forward same: ${out}${err}")
endif()
