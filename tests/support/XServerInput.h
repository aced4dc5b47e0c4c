#pragma once
// Input from outside the program, through the X server's test extension (xdotool): the keyboard
// focus and keys reach a window as a user's do, so the program's own filters and the window
// system's modal rules apply to them as they would to a person's.

#include <QStringList>

#include <string>

namespace test
{

// Runs xdotool with args and returns its standard output without the last line end; empty when
// it fails or finds nothing.
std::string xdotool(const QStringList& args);

// The first visible window whose name contains text; empty while there is none.
std::string windowNamed(const QString& text);

// Gives the X window the keyboard focus and presses the keys (xdotool's names: "y", "Escape").
void typeKeys(unsigned long long window, const QStringList& keys);

} // namespace test
