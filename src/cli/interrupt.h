#pragma once
// Ctrl-C (and SIGTERM) for odrevo-cli: the first one stops the work after the files being handled (their lines and
// the lines of the files not reached are still written); the handler then resets itself, so a second
// Ctrl-C ends the program at once.

class MainFrameSurface;

// `frame`, when given, has its processing flag cleared by Ctrl-C, so the job it runs winds down.
void InstallInterruptHandler(MainFrameSurface* frame);
void RemoveInterruptHandler();
// True once Ctrl-C was pressed.
bool Interrupted();
