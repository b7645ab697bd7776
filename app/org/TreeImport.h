#pragma once

#include "org/persons/PersonImport.h"

#include <functional>

class CDataAccess;
class CDlgMenu;

// The import sheet's rows stored below the tree panel's selection (below a selected person's own unit,
// as nothing may hang below a person). The panel's handling of selection changes is off while the nodes
// come, so that no row loads the archive panel; the last node added is selected and shown once at the
// end, and the warnings are evaluated once. Without a panel the rows are stored at the top level. The
// flawed cells of the sheet refuse their rows.
persons::ImportOutcome ImportIntoTree(CDataAccess& db, CDlgMenu* tree, int edition, const office::Rows& rows,
                                      const std::function<void(int done, int total)>& afterRow = {},
                                      const office::CellFlaws& flaws = {});
