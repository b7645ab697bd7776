#pragma once

#include "org/persons/PersonImport.h"

#include <functional>
#include <set>

class CDataAccess;
class CDlgMenu;

// Asked on the window thread, once, when persons of the rows are there already below the base or in a row above:
// true imports them again, false leaves them out.
using AskRepeats = std::function<bool(const persons::RepeatedPersons&)>;

// The import sheet's rows stored below the tree panel's selection (below a selected person's own unit,
// as nothing may hang below a person). The panel's handling of selection changes is off while the nodes
// come, so that no row loads the archive panel; the last node added is selected and shown once at the
// end (the base instead, when rows are kept for another try, so that they go below it again), and the warnings are
// evaluated once. Without a panel the rows are stored at the top level. The flawed cells of the sheet refuse their
// rows; mergedAcross as persons::PersonImport::Run takes it. With askRepeats, the identity-card numbers are looked up
// first (see persons::FindRepeatedPersons) and the clerk asked; a look-up that fails stores nothing and says why in the
// outcome.
persons::ImportOutcome ImportIntoTree(CDataAccess& db, CDlgMenu* tree, int edition, const office::Rows& rows,
                                      const std::function<void(int done, int total)>& afterRow = {},
                                      const office::CellFlaws& flaws = {}, const std::set<int>& mergedAcross = {},
                                      const AskRepeats& askRepeats = {});
