#pragma once

#include <initializer_list>

namespace ui {
class Dialog;
}

// A field of a dialog whose text is kept, and the name the message gives it.
struct StorableField {
    int id;
    const char* name;
};

// Refuses text the system cannot keep (a character GBK cannot hold, see storable::CheckField): the first
// field holding one is named in a warning box and gets the focus. True when every field can be kept.
bool CheckStorableInput(ui::Dialog& dialog, std::initializer_list<StorableField> fields);
