#include "interrupt.h"

#include <signal.h>

#include <atomic>

#include "salvage/job_surface.h"

namespace {

static_assert(std::atomic<int>::is_always_lock_free, "the stop flag is stored from a signal handler");

MainFrameSurface* g_stopFrame = nullptr;
volatile sig_atomic_t g_interrupted = 0;

extern "C" void StopOnInterrupt(int) {
  g_interrupted = 1;
  if (g_stopFrame) g_stopFrame->SetProcessing(false);
}

}  // namespace

void InstallInterruptHandler(MainFrameSurface* frame) {
  g_stopFrame = frame;
  struct sigaction action {};
  action.sa_handler = StopOnInterrupt;
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

void RemoveInterruptHandler() {
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  g_stopFrame = nullptr;
}

bool Interrupted() { return g_interrupted != 0; }
