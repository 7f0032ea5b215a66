/*
 * Blocks the caller on a fifo: open waits for a writer, then read discards bytes until no writer
 * is left.
 */
#include "platform/start_hold.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace korva {

void hold_start_for_tests() {
  const char* fifo = std::getenv("KORVA_TEST_HOLD_START");
  if (fifo == nullptr || *fifo == '\0') return;
  const int fd = ::open(fifo, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char byte = 0;
  while (::read(fd, &byte, 1) > 0) {
  }
  ::close(fd);
}

}  // namespace korva
