#pragma once

// Common empty base of the library's utility classes (CFuncString, CFuncFile, ...), which only group
// static operations by theme and are never instantiated.
class CFuncBase {
public:
    virtual ~CFuncBase() = 0;

protected:
    CFuncBase() = default;
};
