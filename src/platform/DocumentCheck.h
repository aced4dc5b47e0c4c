#pragma once
// What may be handed to the desktop's opener. Documents and web pages open at once; a program, a
// script, a desktop launcher or a system file (which the desktop could run, or which is no
// document of the user's) opens only after the user said yes to a question naming its full
// name; an address of another kind than a web page or mail is refused.

#include <string>

namespace mx::platform
{

struct DocumentCheck
{
    enum class Verdict
    {
        Open,   // a document, a folder, a web page or mail address, or a file that is not there
        Ask,    // a program, script, launcher or system file: only after the user's yes
        Refuse, // never handed over
    };
    Verdict verdict = Verdict::Open;
    std::string fullName; // the file's full name, links resolved (a local file only)
    std::string reason;   // why it is asked or refused, for the user
};

// Judges a local path or an address ("https://...", "mailto:...", "file://...") without
// opening it.
DocumentCheck checkDocument(const std::string& pathOrUrl);

// Asks the user what the check requires: true when the document may be handed to the opener
// (at once, or after a yes to the question, whose default answer is no); false after a no or a
// refusal, which the user is told.
bool documentMayBeOpened(const std::string& pathOrUrl);

} // namespace mx::platform
