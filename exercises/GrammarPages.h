#pragma once
// Where a grammar topic's page is: its page reference names a file of the data folder's HTML folder
// ("FILE:name" gives NAME + "." + the extension text), or without one the topic's numbered page
// EEGRnn.html. Course data and installed downloads write these references, so a name that would
// leave the HTML folder gives no page.
#include <optional>
#include <string>

class CDATAGGrammar;

// The page on disk to show for the topic (found without regard to case), or nothing when the
// reference leaves the HTML folder (logged once per call).
std::optional<std::string> GrammarPageAddress(const CDATAGGrammar& topic);

// The file name inside the HTML folder the reference gives, before it is looked for.
std::string GrammarPageName(const CDATAGGrammar& topic);
