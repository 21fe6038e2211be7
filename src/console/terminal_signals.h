#pragma once
// The signals the terminal takes while the program has it. SIGHUP, SIGTERM, SIGINT, SIGQUIT and
// every other signal whose own action would end the program without a word (SIGUSR1, SIGALRM,
// SIGPIPE, the real-time signals, ...) ask it to end; SIGWINCH tells of a new window size;
// SIGTSTP asks it to give the terminal back and stop, SIGCONT to take it again. The handlers
// only note the signal and wake the key wait, which does the work.
// A fault (SIGSEGV, SIGBUS, SIGABRT, SIGILL, SIGFPE, SIGTRAP, SIGSYS) cannot be noted and gone
// on from: its handler gives the terminal back as it was found (terminal_rescue.h) and ends the
// program as the signal's own action does, status and core dump alike.

namespace tablorix {

// Puts the handlers in place (once); releasing puts back the actions that were there before.
// SIGTSTP and the signals past the first four stay ignored where the program found them so.
void catchTerminalSignals();
void releaseTerminalSignals();

// The first signal that asked the program to end (it stays noted), 0 before.
int endSignal();
// Whether the window size changed, a stop was asked for, or the program was continued, since
// the last call.
bool takeResize();
bool takeStop();
bool takeContinue();

// Stops the program as SIGTSTP's own action does; returns once it is continued.
void stopAsAsked();

// Readable once a signal has been noted, so that a wait for input can wake on it.
int signalWakeDescriptor();
void drainSignalWake();

}  // namespace tablorix
