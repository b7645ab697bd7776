#pragma once

#include <string>

// The cause of a database failure as a clerk reads it: the error text without the statement that a batch's
// failure names after it ("\nSQL:" and the statement), which belongs in the log.
std::string CauseWithoutStatement(const std::string& error);
// The statement a failure names; empty when it names none.
std::string StatementOfFailure(const std::string& error);
