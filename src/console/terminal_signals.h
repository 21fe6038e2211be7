#pragma once
// The signals the terminal takes while the program has it: SIGHUP and SIGTERM ask the program
// to end, SIGWINCH tells of a new window size. The handlers only note the signal and wake the
// key wait, which does the work. No other signal is caught.

namespace tablorix {

// Puts the handlers in place (once); releasing puts back the actions that were there before.
void catchTerminalSignals();
void releaseTerminalSignals();

// SIGHUP or SIGTERM once one of them has come (it stays noted), 0 before.
int endSignal();
// Whether the window size changed since the last call.
bool takeResize();

// Readable once a signal has been noted, so that a wait for input can wake on it.
int signalWakeDescriptor();
void drainSignalWake();

}  // namespace tablorix
