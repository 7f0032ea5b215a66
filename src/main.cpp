#include <cstdio>
#include <cstdlib>

#include "shell/program.h"

int main() {
  const int code = korva::run_program();
  // Background jobs may still be running: end without destructors, the pilot store
  // having been saved on the way out.
  std::fflush(nullptr);
  std::_Exit(code);
}
