#pragma once
// What the three- and four-button own message boxes share: fonts, the message memo, button
// captions, places and default, and the focus on the default button.

#include <QFont>

#include <string>
#include <vector>

class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace mx::shell
{

// Tahoma (or the nearest font present) with a character height of pixelHeight.
QFont tahoma(int pixelHeight);

// A borderless memo in the button-face colour, as the own boxes show their message.
void styleMessageMemo(QPlainTextEdit* memo, int pixelHeight);

// The message split strictly at line feeds (a line that begins with a double quote is read as
// a quoted item).
std::vector<std::string> messageLines(const std::string& mess);

// Captions on the buttons, only captioned buttons visible, placed for their number, no button
// default except the one DefButon chooses; no button becomes default by taking the focus.
void applyOwnBoxButtons(const std::vector<QPushButton*>& buttons, const std::vector<int>& designedLefts,
                        const std::vector<std::string>& captions, int DefButon);

// The first default button (in order) takes the focus and the mouse pointer moves to its centre.
void focusDefaultButton(const std::vector<QPushButton*>& buttons);

} // namespace mx::shell
