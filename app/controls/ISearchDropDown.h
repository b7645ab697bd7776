#pragma once

// A control with a drop-down list that a click elsewhere on its dialog closes without taking a choice
// (the search box sets its current row to -1 and searches again).
class ISearchDropDown {
public:
    virtual ~ISearchDropDown() = default;
    virtual void CloseDropDownWithoutChoice() = 0;
};
