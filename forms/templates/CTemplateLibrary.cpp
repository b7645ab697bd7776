/*
 * Loads template data in two stages, parsing the texts and then checking what they gave, and
 * answers lookups over the result. Load leaves m_templates holding either a complete, checked set
 * or nothing, with the reason in m_strError. Keys gathers the keys of the loaded templates into
 * one sorted list, which serves both the duplicate test in Load and the search in FindByTitle.
 */
#include "forms/templates/CTemplateLibrary.h"

#include "forms/templates/EmbeddedTemplateData.h"
#include "forms/templates/TemplateDataParser.h"

#include <algorithm>

namespace forms {

const CTemplateLibrary& CTemplateLibrary::BuiltIn() {
    // Built on the first call and shared afterwards. Load's result is dropped here because
    // m_strError carries it.
    static const CTemplateLibrary library = [] {
        std::size_t count = 0;
        const EmbeddedTemplateFile* files = EmbeddedTemplateFiles(count);
        std::vector<std::pair<std::string, std::string>> texts;
        for (std::size_t i = 0; i < count; ++i) {
            texts.emplace_back(std::string(files[i].name), std::string(files[i].text));
        }
        CTemplateLibrary loaded;
        loaded.Load(texts);
        return loaded;
    }();
    return library;
}

bool CTemplateLibrary::Load(const std::vector<std::pair<std::string, std::string>>& files) {
    m_templates.clear();
    m_strError.clear();
    std::vector<TemplateDefinition> templates;
    for (const auto& [name, text] : files) {
        if (!TemplateDataParser::Parse(text, name, templates, m_strError)) {
            return false;
        }
    }
    for (std::size_t i = 0; i < templates.size(); ++i) {
        if (!TemplateDataParser::Check(templates[i], m_strError)) {
            return false;
        }
        // FindByOperation returns the first match, so a second template with the same operation
        // could never be reached.
        for (std::size_t j = 0; j < i; ++j) {
            if (templates[j].operation == templates[i].operation) {
                m_strError = templates[i].source + ": template " + templates[i].operation + " given twice";
                return false;
            }
        }
    }
    m_templates = std::move(templates);
    // Keys points into m_templates, so it can run only after the move; once sorted, equal orders
    // are neighbours.
    const auto keys = Keys();
    for (std::size_t i = 1; i < keys.size(); ++i) {
        if (keys[i].first->order == keys[i - 1].first->order) {
            m_strError =
                keys[i].second->source + ": key order " + std::to_string(keys[i].first->order) + " given twice";
            m_templates.clear();
            return false;
        }
    }
    return true;
}

const TemplateDefinition* CTemplateLibrary::FindByOperation(std::string_view operation) const {
    for (const auto& definition : m_templates) {
        if (definition.operation == operation) {
            return &definition;
        }
    }
    return nullptr;
}

std::vector<std::pair<const TemplateKey*, const TemplateDefinition*>> CTemplateLibrary::Keys() const {
    std::vector<std::pair<const TemplateKey*, const TemplateDefinition*>> keys;
    for (const auto& definition : m_templates) {
        for (const auto& key : definition.keys) {
            keys.emplace_back(&key, &definition);
        }
    }
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first->order < b.first->order; });
    return keys;
}

const TemplateDefinition* CTemplateLibrary::FindByTitle(std::string_view name) const {
    // The order decides between overlapping titles: with "Report" at order 1 and "Audit Report" at
    // order 2, the name "Audit Report 5" gets the first.
    for (const auto& [key, definition] : Keys()) {
        if (name.find(key->title) != std::string_view::npos) {
            return definition;
        }
    }
    return nullptr;
}

} // namespace forms
