/*
 * Entry point; all start-up work and failure handling happen inside vexo::run.
 */
#include "src/lib/run.hpp"

int main(int argc, char** argv) { vexo::run(argc, argv); }
