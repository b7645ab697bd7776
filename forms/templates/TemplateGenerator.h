#pragma once

#include <string>
#include <vector>

class CDataAccess;

namespace ui {
class WorkMonitor;
}

// Generates the built-in form templates: builds each, writes it as a template file into the folder
// "Templates" of the program folder (named by its title, ".tmp"), marks the file with its template id and
// stores it as the AT01 form template of that id. The main view's hidden command and the template tool
// both run it.
namespace forms {

class CTemplateLibrary;

// The titles generated, in order; the position is the order number (XH) of the stored template.
const std::vector<std::string>& GeneratedTemplateTitles();

struct TemplateGenerationResult {
    // Files written and templates stored.
    std::vector<std::string> files;
    int stored = 0;
    // Every message shown, in order, and beside each what failed and why (may be empty).
    std::vector<std::string> messages;
    std::vector<std::string> details;
};

// Builds all templates before anything is stored: when one fails to build ("创建电子表格失败") or its
// file cannot be written, nothing is stored and false is returned. Then each file is stored (on failure
// "保存失败", and the run goes on); only when all were stored are the other form templates of AT01
// removed, so that AT01 then holds exactly the generated ones. A file system that keeps no extended
// attributes is reported, and the file is stored all the same (the import falls back to its name).
// Messages go through the message box. True when every template was stored.
// The template data comes from the built-in library unless another is given. The monitor's Tick runs
// between the templates built and between those stored; its position follows the templates done.
bool GenerateAllTemplates(CDataAccess& db, const std::string& programFolder, int edition,
                          TemplateGenerationResult* result = nullptr, const CTemplateLibrary* library = nullptr,
                          ui::WorkMonitor* monitor = nullptr);

} // namespace forms
