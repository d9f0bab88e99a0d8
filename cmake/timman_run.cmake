# Forced heave (0.1 m) and forced pitch (1 degree) of the Wigley hull at Fn 0.2 on the 40 x 12
# mesh at one period, through the whole chain (cmake -P; see examples/CMakeLists.txt), and the
# Timman-Newman sums of kelvo_fourier's coefficients: the hull is fore-aft symmetric, so
# A35 + A53 and B35 + B53 vanish; kelvo_check_forward timman holds them to TOLERANCE_A and
# TOLERANCE_B of sqrt(A33 A55) and sqrt(B33 B55).
#   CASE_DIR   examples/wigley          WORK_DIR   the runs' folder in the build tree
#   PERIOD     the period (s)           TOLERANCE_A, TOLERANCE_B
#   MESH, SETUP, SOLVE, FOURIER, CHECKER
#              the programs and kelvo_check_forward
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(dir "${WORK_DIR}")
set(speed 6.264)

function(run_step name)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${dir}" RESULT_VARIABLE status
    OUTPUT_FILE "${dir}/${name}.out" ERROR_FILE "${dir}/${name}.err")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${name} ended with status ${status} in ${dir}")
  endif()
endfunction()

file(COPY "${CASE_DIR}/input/" DESTINATION "${dir}")
file(READ "${CASE_DIR}/speed/defaults.inp" text)
string(REPLACE "NBX = 20" "NBX = 40" text "${text}")
string(REPLACE "NBZ = 6" "NBZ = 12" text "${text}")
file(WRITE "${dir}/defaults.inp" "${text}")

# time step T/80, 12 periods, the free-surface filter every 10th step
file(WRITE "${dir}/forced.inp" "")
foreach(run "heave;3;0.1" "pitch;5;1.0")
  list(GET run 0 name)
  list(GET run 1 mode)
  list(GET run 2 amplitude)
  file(WRITE "${dir}/${name}.inp" "&KELVO_INP
 ALENGTH = 100.0, GRAV = 9.81, DENSITY = 1025.0,
 FILE_TVG = 'wigley.tvg', FILEJOU = 'wigley', FILESTATUS = 'replace',
 SPEEDX = ${speed}, MODE = ${mode}, LOUTGLO = F, KFILTER = 10,
 NOMEGA = 1, PERIOD(1) = ${PERIOD}, BETA(1) = 90.0, AMPLTD(1) = ${amplitude}, PHASE(1) = 0.0,
 TSTEP = ${TSTEP}, TMAX = ${TMAX},
 MASS = 2.8136E6, XCG = 0.0, ZCG = 4.0,
 RGYR_X = 3.5, RGYR_Y = 25.0, RGYR_Z = 25.0,
 FILEFRC = '${name}.frc', FILEMOT = '${name}_mot', DETFRC = '0', SHIPPAR = '${name}.par'
/
")
  file(APPEND "${dir}/forced.inp" "${name}.inp\n")
endforeach()

run_step(kelvo_mesh "${MESH}" /INPUT=defaults.inp /MODE=BATCH)
run_step(kelvo_setup "${SETUP}" /INPUT=setup)
run_step(kelvo_solve_heave "${SOLVE}" /INPUT=heave)
run_step(kelvo_solve_pitch "${SOLVE}" /INPUT=pitch)
run_step(kelvo_fourier "${FOURIER}" /INPUT=forced /CYCLES=6)
execute_process(COMMAND "${CHECKER}" timman ${speed} ${TOLERANCE_A} ${TOLERANCE_B} "${dir}/forcedG1.KTF"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
message(STATUS "${out}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "kelvo_check_forward timman: ${out}${err}")
endif()
