// Generates the built-in form templates into a database and a program folder:
//   velm_templates [--edition N] <database file> <program folder>
// writes <program folder>/Templates/<title>.tmp for each template and stores them in AT01 of the
// database (an Access-kind data file such as data/TORVANData.db). With --check it only reads and checks
// the built-in template data and lists the templates with their pages and cells.
#include "common/db/CAdoDatabase.h"
#include "forms/templates/CTemplateBuilder.h"
#include "forms/templates/CTemplateLibrary.h"
#include "forms/templates/TemplateGenerator.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int Usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--edition N] <database file> <program folder>\n"
                 "       %s --check\n",
                 program, program);
    return 2;
}

int Check() {
    const forms::CTemplateLibrary& library = forms::CTemplateLibrary::BuiltIn();
    if (!library.m_strError.empty()) {
        std::fprintf(stderr, "template data: %s\n", library.m_strError.c_str());
        return 1;
    }
    for (const auto& [key, definition] : library.Keys()) {
        forms::FormDocument::PageList pages;
        forms::CTemplateBuilder builder(pages, 0);
        if (!builder.Build(*definition)) {
            std::fprintf(stderr, "%s: %s\n", key->title.c_str(), builder.m_strError.c_str());
            return 1;
        }
        std::printf("%2d %s %s %s:", key->order, key->templateId.c_str(), definition->operation.c_str(),
                    key->title.c_str());
        for (const auto& page : pages) {
            std::size_t cells = 0;
            for (const auto& layer : page->m_rootLayer.m_childLayers) {
                cells += layer->m_cells.size();
            }
            std::printf(" %zu", cells);
        }
        std::printf("\n");
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--check") {
        return Check();
    }
    int edition = 0;
    if (args.size() >= 2 && args[0] == "--edition") {
        auto [end, ec] = std::from_chars(args[1].data(), args[1].data() + args[1].size(), edition);
        if (ec != std::errc() || end != args[1].data() + args[1].size()) {
            return Usage(argv[0]);
        }
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.size() != 2) {
        return Usage(argv[0]);
    }
    CAdoDatabase db;
    if (!db.Connect(kDbJet, args[0], "", "Admin", "")) {
        std::fprintf(stderr, "cannot open %s: %s\n", args[0].c_str(), db.m_strError.c_str());
        return 1;
    }
    forms::TemplateGenerationResult result;
    const bool ok = forms::GenerateAllTemplates(db, args[1], edition, &result);
    for (std::size_t i = 0; i < result.messages.size(); ++i) {
        if (!result.details[i].empty()) {
            std::fprintf(stderr, "%s: %s\n", result.messages[i].c_str(), result.details[i].c_str());
        }
    }
    std::printf("%zu template files written, %d templates stored\n", result.files.size(), result.stored);
    db.Close();
    return ok ? 0 : 1;
}
