/*
 * Sets up interrupt handling first, then returns the main program's result.
 */
#include "app/interrupts.h"
#include "app/main_program.h"

int main(int argc, char** argv) {
  app::end_on_interrupt();
  return app::main_program(argc, argv);
}
