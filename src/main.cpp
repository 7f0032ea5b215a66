#include <cstdio>
#include <cstdlib>

#include "shell/program.h"
#include "store/pilot_store.h"

int main() {
  const int code = korva::run_program();
  // The pilot store was saved on the way out; a save a background job asked for
  // since is written now and the saver thread ends. Other background jobs may still
  // be running: end without destructors.
  korva::stop_pilot_saver();
  std::fflush(nullptr);
  std::_Exit(code);
}
