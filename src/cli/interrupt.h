#pragma once
// Stopping odrevo-cli from outside: Ctrl-C (SIGINT), kill or timeout (SIGTERM) and a closed terminal
// (SIGHUP) all stop the work after the files being handled (their lines and the lines of the files not
// reached are still written, partial files and the working folder are removed, a batch still ends with
// its summary); the handler then resets itself, so a second signal ends the program at once.

class MainFrameSurface;

// `frame`, when given, has its processing flag cleared by a stop signal, so the job it runs winds down.
void InstallInterruptHandler(MainFrameSurface* frame);
void RemoveInterruptHandler();
// True once a stop signal came.
bool Interrupted();
// The run's exit status: 0 when all its work was done, even if a stop signal came too late to cut it;
// otherwise 128 + the signal when one stopped it, as a shell reports a program a signal ended; else 1.
int ExitStatusOf(bool allDone);
