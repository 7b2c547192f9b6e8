#include <malloc.h>

#include "app/interrupts.h"
#include "app/main_program.h"

int main(int argc, char** argv) {
  // A run has a fetch thread for every page it reads ahead; with an arena
  // each, memory freed by one thread would stay with it. Two arenas keep the
  // peak flat, and the two cores a run is sized for seldom wait for them.
  mallopt(M_ARENA_MAX, 2);
  app::end_on_interrupt();
  return app::main_program(argc, argv);
}
