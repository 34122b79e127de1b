/*
 * Turns stop signals into a flag the running job can see and a number the exit status is built
 * from.
 */
#include "interrupt.h"

#include <signal.h>

#include <atomic>

#include "repair_command_line.h"
#include "salvage/job_surface.h"

namespace {

static_assert(std::atomic<int>::is_always_lock_free, "the stop flag is stored from a signal handler");

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

MainFrameSurface* g_stopFrame = nullptr;
volatile sig_atomic_t g_stopSignal = 0;

extern "C" void StopOnSignal(int signal) {
  // The first signal's number is kept, even if a different one follows.
  if (g_stopSignal == 0) g_stopSignal = signal;
  if (g_stopFrame) g_stopFrame->SetProcessing(false);
}

}  // namespace

void InstallInterruptHandler(MainFrameSurface* frame) {
  g_stopFrame = frame;
  struct sigaction action {};
  action.sa_handler = StopOnSignal;
  // Interrupted system calls are restarted where possible, and each signal returns to its default
  // action once caught.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (const int signal : kStopSignals) sigaddset(&action.sa_mask, signal);
  for (const int signal : kStopSignals) sigaction(signal, &action, nullptr);
}

// The signal number is kept, so the exit status can still be worked out afterwards.
void RemoveInterruptHandler() {
  for (const int signal : kStopSignals) ::signal(signal, SIG_DFL);
  g_stopFrame = nullptr;
}

bool Interrupted() { return g_stopSignal != 0; }

int ExitStatusOf(bool allDone) {
  if (allDone) return kExitRepaired;
  // SIGINT, number 2, gives 130.
  return Interrupted() ? 128 + g_stopSignal : kExitNotRepaired;
}
