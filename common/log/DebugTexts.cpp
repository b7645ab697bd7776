/*
 * Each helper formats its value and passes it to the string_view overload of DebugShowText, the
 * one place that opens the message box.
 */
#include "common/log/DebugTexts.h"

#include "common/system/CFuncSystem.h"
#include "common/text/CFuncString.h"
#include "common/text/FormatC.h"
#include "platform/ui/core/MessageBox.h"

#include <unistd.h>

void DebugShowText(std::string_view text) {
    ui::MessageBox(text, CFuncSystem::GetAppName(), ui::MB_OK);
}

// A null pointer shows an empty text, because a string_view must not be built from null.
void DebugShowText(const char* text) {
    DebugShowText(std::string_view(text != nullptr ? text : ""));
}

void DebugShowInt(int value) {
    DebugShowText(CFuncString::IntToString(value));
}

void DebugShowFloat(float value) {
    DebugShowText(CFuncString::FloatToString(value));
}

void DebugShowDouble(double value, int decimals) {
    DebugShowText(CFuncString::DoubleToString(value, decimals));
}

void DebugShowPoint(int x, int y) {
    DebugShowText(FormatC("X:%d  Y:%d", x, y));
}

void DebugShowRect(int left, int top, int right, int bottom) {
    DebugShowText(FormatC("%d  %d  %d  %d", left, top, right, bottom));
}

// _exit runs no static destructors, so log lines still queued aside are lost.
void KillCurrentProcess() {
    ::_exit(0);
}
