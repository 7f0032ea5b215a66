// The instance lock's holder, as the system's lock list names it.
#include <gtest/gtest.h>
#include <sys/sysmacros.h>

#include "platform/instance_lock.h"

namespace korva {
namespace {

// The lock list names the lock by the device of the file system and the inode; on
// btrfs fstat gives the subvolume's device, so only the inode matches and the holder
// is the process that has the very object open. Waiting requests, shared and POSIX
// locks are no holder.
TEST(LockHolder, FoundInTheLockListAlsoWhereItNamesAnotherDevice) {
  const LockedObject object{.device = makedev(0, 0x2d), .inode = 5678};  // as fstat gives it
  static pid_t opener = 0;
  const OpensObject opens = [](pid_t pid, const LockedObject&) { return pid == opener; };
  struct Case {
    const char* name;
    const char* list;
    pid_t opens_it;  // the process that has the object open
    pid_t holder;
  };
  for (const Case& c : {
           Case{"the same device", "1: FLOCK  ADVISORY  WRITE 1234 00:2d:5678 0 EOF\n", 0, 1234},
           Case{"btrfs: the file system's device", "1: FLOCK  ADVISORY  WRITE 1234 00:1f:5678 0 EOF\n", 1234, 1234},
           Case{"the same inode in another subvolume, not open there",
                "1: FLOCK  ADVISORY  WRITE 1234 00:1f:5678 0 EOF\n", 0, 0},
           Case{"two subvolumes with that inode",
                "1: FLOCK  ADVISORY  WRITE 1111 00:1f:5678 0 EOF\n2: FLOCK  ADVISORY  WRITE 2222 00:1f:5678 0 EOF\n",
                2222, 2222},
           Case{"a request still waiting", "1: -> FLOCK  ADVISORY  WRITE 999 00:2d:5678 0 EOF\n", 999, 0},
           Case{"a shared lock", "1: FLOCK  ADVISORY  READ  1234 00:2d:5678 0 EOF\n", 1234, 0},
           Case{"a POSIX lock", "1: POSIX  ADVISORY  WRITE 1234 00:2d:5678 0 EOF\n", 1234, 0},
           Case{"another inode", "1: FLOCK  ADVISORY  WRITE 1234 00:2d:5679 0 EOF\n", 1234, 0},
           Case{"no list", "", 1234, 0},
       }) {
    SCOPED_TRACE(c.name);
    opener = c.opens_it;
    EXPECT_EQ(lock_holder_in(c.list, object, opens), c.holder);
  }
}

}  // namespace
}  // namespace korva
