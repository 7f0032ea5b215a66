#include "shell/pack/data_pack.h"

int main() {
  // Opening the pack verifies it; a pack that fails stops here with its message.
  (void)korva::data_pack();
  return 0;
}
