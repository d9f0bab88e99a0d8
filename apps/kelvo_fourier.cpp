/*
 * Hands the command line and FOURIER_MAIN to run_program, whose result becomes the exit status.
 */
#include "fourier/fourier_main.hpp"
#include "services/startup.hpp"

int main(int argc, char** argv) { return kelvo::services::run_program("KELVO_FOURIER", argc, argv, kelvo::fourier::FOURIER_MAIN); }
