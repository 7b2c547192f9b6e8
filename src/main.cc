#include "app/main_program.h"

int main(int argc, char** argv) { return app::main_program(argc, argv); }
