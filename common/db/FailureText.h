#pragma once

#include <string>

// The cause of a database failure as a clerk reads it: the error text without the statement that a batch's
// failure names after it ("\nSQL:" and the statement), which belongs in the log.
std::string CauseWithoutStatement(const std::string& error);
// The statement a failure names; empty when it names none.
std::string StatementOfFailure(const std::string& error);

// A failure's cause in the clerk's words, and what the log keeps of it: the error as it came, with its statement and
// the library's own words, whenever it says more than the clerk is shown.
struct ClerkCause {
    std::string shown;
    std::string logged;
};
// The cause of an error text (of the database, the data service, the file layer): without its "错误原因" lead, its
// statement and the words of a library, whose meaning it says in Chinese where it knows it and else names as an
// error whose details the log keeps.
ClerkCause CauseForClerk(const std::string& error);
