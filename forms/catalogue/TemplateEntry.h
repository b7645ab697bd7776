#pragma once

#include <string>

// One entry of the template catalogue.
struct TemplateEntry {
    std::string strId;         // AT01.TID; empty while not found
    std::string strName;       // the numbered display name, "02.领导干部违纪违规问题调查处理情况表"
    std::string strReportFlag; // AT01.QX as text: "0" a reporting client may fill in the form, "1" it may not
};
