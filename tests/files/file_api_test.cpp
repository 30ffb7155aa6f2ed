#include "files/file_api.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

namespace trevanox {
namespace {

// Work run to its end runs in a process of its own, gives back what it
// returned (SIGCHLD ignored or not), and tells when it did not end.
TEST(FileApiTest, WorkRunToItsEndRunsApartAndGivesItsResult) {
  struct Case {
    const char* name;
    bool ignoreChildren;
  };
  for (const Case& c : {Case{"SIGCHLD as it is", false}, Case{"SIGCHLD ignored", true}}) {
    SCOPED_TRACE(c.name);
    struct sigaction ignore {};
    struct sigaction before {};
    ignore.sa_handler = c.ignoreChildren ? SIG_IGN : SIG_DFL;
    ASSERT_EQ(::sigaction(SIGCHLD, &ignore, &before), 0);
    const pid_t self = ::getpid();
    EXPECT_EQ(posixFileApi().runToItsEnd([self] { return ::getpid() != self ? 42 : 0; }), 42);
    EXPECT_EQ(posixFileApi().runToItsEnd([] {
      ::raise(SIGKILL);
      return 0;
    }),
              FileApi::kWorkCutShort);
    ::sigaction(SIGCHLD, &before, nullptr);
  }
}

}  // namespace
}  // namespace trevanox
