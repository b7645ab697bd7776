#pragma once

#include <string_view>

// Quick looks at values while developing: each shows one message box with an OK button and the
// program's name as its title (through ui::MessageBox, so tests read them back).
void DebugShowInt(int value);
void DebugShowText(std::string_view text);
void DebugShowText(const char* text);
void DebugShowFloat(float value);
void DebugShowDouble(double value, int decimals);
// "X:<x>  Y:<y>"
void DebugShowPoint(int x, int y);
// "<left>  <top>  <right>  <bottom>"
void DebugShowRect(int left, int top, int right, int bottom);

// Ends the running process at once with exit code 0, without any clean-up of the program.
[[noreturn]] void KillCurrentProcess();
