#pragma once

#include <signal.h>

#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace trevanox {

// Starts body on a thread that takes no asynchronous signal, so that a
// fatal one (Ctrl-C, a hang-up) always reaches the main thread, where the
// file being made is kept consistent with what the handler removes. False
// when the system has no thread to give.
template <class Body>
bool startQuietThread(std::thread& thread, Body&& body) {
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  bool started = true;
  try {
    thread = std::thread(std::forward<Body>(body));
  } catch (const std::system_error&) {
    started = false;
  } catch (const std::bad_alloc&) {
    started = false;
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return started;
}

}  // namespace trevanox
