#pragma once
// What gives the terminal back when the ordinary way cannot: after a fault signal, when the
// program's memory may be wrong and only calls that are safe in a signal handler may be made,
// and after an uncaught exception. Everything it needs is put in place beforehand, while the
// program holds the terminal.
#include <termios.h>

#include <string_view>

namespace tablorix {

// The program has made the terminal raw: the descriptor whose modes go back and the modes it
// found, and the descriptor the screen's bytes go to.
void holdForRescue(int modesDescriptor, const termios& modes, int outputDescriptor);
// The bytes that give the screen back; given again whenever they change (a new window size
// moves the bottom row).
void setRescueBytes(std::string_view bytes);
// The terminal was given back the ordinary way: nothing is left to rescue.
void releaseRescue();

// Writes the bytes and puts the modes back, once for each hold; safe in a signal handler.
void rescueTerminal();

}  // namespace tablorix
