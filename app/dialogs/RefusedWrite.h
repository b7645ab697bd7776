#pragma once

#include <string>

// A write the database refused: the clerk reads the headline and the database's reason; the statement that the
// reason names goes to the log only. Nothing of the write was kept, and the caller keeps its window as it was.
void TellRefused(const std::string& headline, const std::string& error);
// A refused delete: "删除失败！" and the reason.
void TellDeleteRefused(const std::string& error);
