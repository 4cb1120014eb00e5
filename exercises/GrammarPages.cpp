/*
 * Turns a topic's page reference into a file name, then into a path confined to the HTML folder.
 * GrammarPageName does no check of its own, so code that opens a page must go through
 * GrammarPageAddress.
 */
#include "exercises/GrammarPages.h"

#include <cstdio>
#include <filesystem>

#include "data/DictionaryRecords.h"
#include "framework/FrameworkApp.h"
#include "platform/core/Log.h"
#include "platform/core/TextCase.h"
#include "platform/core/WindowsPath.h"

namespace fs = std::filesystem;

std::string GrammarPageName(const CDATAGGrammar& topic) {
    // Upper-casing lets "file:" match in any case, and it also makes the name upper case:
    // "file:verbs" gives "VERBS." and the extension text.
    const std::string reference = platform::cp1252::toUpper(topic.m_strPage);
    if (reference.find("FILE:") != std::string::npos) {
        const std::string name = reference.substr(reference.find(':') + 1);
        return name + "." + GetAppString("GRAMMAR_EXT");
    }
    char numbered[32];
    // Pads to at least two digits: topic 7 gives EEGR07.html, topic 123 gives EEGR123.html.
    std::snprintf(numbered, sizeof numbered, "EEGR%02u.html", static_cast<unsigned>(topic.m_nID));
    return numbered;
}

std::optional<std::string> GrammarPageAddress(const CDATAGGrammar& topic) {
    const std::string name = GrammarPageName(topic);
    const fs::path folder = fs::path(::GetDataPath()) / "HTML";
    const std::optional<fs::path> page = platform::confinePath(folder, name);
    if (!page) {
        LogError("Grammar topic %u: the page \"%s\" is not inside the HTML folder", static_cast<unsigned>(topic.m_nID),
                 name.c_str());
        return std::nullopt;
    }
    return page->string();
}
