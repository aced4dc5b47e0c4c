#pragma once
// The modal messages of the program: the system-style message box, the last-error box, the
// program's own boxes with captioned buttons, and the one-line text input. Each first asks the
// dialog script (tests answer from a queue); only without a script is a window shown.

#include <string>
#include <vector>

// Message-box flags, with the values of the Windows API that callers pass unchanged.
constexpr int MB_OK = 0x0;
constexpr int MB_OKCANCEL = 0x1;
constexpr int MB_ABORTRETRYIGNORE = 0x2;
constexpr int MB_YESNOCANCEL = 0x3;
constexpr int MB_YESNO = 0x4;
constexpr int MB_RETRYCANCEL = 0x5;
constexpr int MB_CANCELTRYCONTINUE = 0x6;
constexpr int MB_ICONHAND = 0x10;
constexpr int MB_ICONERROR = MB_ICONHAND;
constexpr int MB_ICONSTOP = MB_ICONHAND;
constexpr int MB_ICONQUESTION = 0x20;
constexpr int MB_ICONEXCLAMATION = 0x30;
constexpr int MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr int MB_ICONASTERISK = 0x40;
constexpr int MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr int MB_DEFBUTTON1 = 0x000;
constexpr int MB_DEFBUTTON2 = 0x100;
constexpr int MB_DEFBUTTON3 = 0x200;
constexpr int MB_DEFBUTTON4 = 0x300;
constexpr int MB_APPLMODAL = 0x0000;
constexpr int MB_SYSTEMMODAL = 0x1000;
constexpr int MB_TASKMODAL = 0x2000;
constexpr int MB_SETFOREGROUND = 0x10000;
constexpr int MB_TOPMOST = 0x40000;

// Buttons as MyMessageBox reports them.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDTRYAGAIN = 10;
constexpr int IDCONTINUE = 11;

// Shows Text under Caption with the buttons, icon and default button of Flags; returns the
// pressed button (IDOK, IDYES, ...); closing the box gives its Cancel (or only) button.
int MyMessageBox(const std::string& Text, const std::string& Caption, int Flags);
// A plain notice with one OK button.
void ShowMessage(const std::string& Text);
// Shows As, a line break and the system's text for the current errno under the caption
// "LastError (displayed by KORVEL)" with an error icon. Call it right after the failed call.
void DisplayLastError(const std::string& As);

// The program's own box: mess (lines separated by "\n") under Title with up to three buttons
// captioned by the comma-separated S123 (an empty item hides its button). DefButon 0/1, 2, 3
// chooses the default button, larger values none. Returns the pressed button 1..3, 0 when the
// box was closed. The result is also left in KorvelMsgModalResult.
int KorvelMessageBox(const std::string& mess, const std::string& Title, const std::string& S123,
                     int DefButon);
// The same with four buttons; S1234 holds four items. Returns 0..4.
int KorvelMessageBox4(const std::string& mess, const std::string& Title, const std::string& S1234,
                      int DefButon);

// Asks for one line of text, starting from Value. True on OK with Value set to the text; false
// on Cancel or close with Value unchanged. Key handling of the main window pauses meanwhile.
bool MyInputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value);

// Lets pending window messages through once.
void APM();

namespace mx::shell
{

// Splits text into items the way a string list reads delimited text with strict delimiting:
// only the delimiter separates, blanks belong to the items, an item that begins with the quote
// character is read up to its closing quote (a doubled quote stands for one). A trailing
// delimiter adds an empty item; an empty text gives no items.
std::vector<std::string> splitDelimited(const std::string& text, char delimiter, char quote = '"');

// The captions of an own box: the first count items of the comma-separated list, missing
// ones empty.
std::vector<std::string> ownBoxCaptions(const std::string& list, int count);

// Left edges of the buttons of an own box after placing them for the number of visible
// captions: one caption puts the first button in the second place, two put the second button
// in the third place; other counts keep the designed places.
std::vector<int> ownBoxButtonLefts(const std::vector<int>& designedLefts, int visibleCount);

// The index (from 0) of the default button for DefButon: below 2 the first, then 2, 3, 4 the
// second, third and fourth; -1 (none) beyond buttonCount.
int ownBoxDefaultIndex(int DefButon, int buttonCount);

// How much taller the three-button box grows for a message of lineCount lines [px].
int ownBoxExtraHeight(int lineCount);

} // namespace mx::shell
