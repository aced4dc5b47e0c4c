/*
 * Shows the program's modal messages, questions and one-line inputs, and lets a script answer in
 * the user's place. The functions that open a dialog first offer the call to takeScriptedAnswer
 * and build their window only if no ready answer comes back. ShowMessage and DisplayLastError go
 * through MyMessageBox, which reads buttons, icon and default button from separate digits of
 * Windows-style flags. The program's own boxes hand their result over in the global
 * KorvelMsgModalResult. The functions at the end work out captions, button places and height as
 * plain values and touch no window.
 */
#include "shell/KorvelMessages.h"

#include "platform/DialogScript.h"
#include "shell/ShellState.h"
#include "shell/forms/UnitKorvelMsg.h"
#include "shell/forms/UnitKorvelMsg4.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

namespace
{

using mx::platform::DialogAnswer;
using mx::platform::DialogCall;
using mx::platform::DialogKind;

// Pairs the id a caller gets back with the Qt button that stands for it; text is used just when
// standard is NoButton.
struct ButtonSpec
{
    int id;
    QMessageBox::StandardButton standard; // NoButton: a button with its own text
    const char* text;
};

// The lowest hex digit of the flags picks the set, and an unlisted value gives a lone OK. The
// order matters beyond looks: MyMessageBox counts the default button along this list.
std::vector<ButtonSpec> buttonsFor(int flags)
{
    switch (flags & 0xF)
    {
    case MB_OKCANCEL:
        return {{IDOK, QMessageBox::Ok, ""}, {IDCANCEL, QMessageBox::Cancel, ""}};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, QMessageBox::Abort, ""},
                {IDRETRY, QMessageBox::Retry, ""},
                {IDIGNORE, QMessageBox::Ignore, ""}};
    case MB_YESNOCANCEL:
        return {
            {IDYES, QMessageBox::Yes, ""}, {IDNO, QMessageBox::No, ""}, {IDCANCEL, QMessageBox::Cancel, ""}};
    case MB_YESNO:
        return {{IDYES, QMessageBox::Yes, ""}, {IDNO, QMessageBox::No, ""}};
    case MB_RETRYCANCEL:
        return {{IDRETRY, QMessageBox::Retry, ""}, {IDCANCEL, QMessageBox::Cancel, ""}};
    case MB_CANCELTRYCONTINUE:
        // Qt has no standard button for Try Again and Continue, so these two bring their own text.
        return {{IDCANCEL, QMessageBox::Cancel, ""},
                {IDTRYAGAIN, QMessageBox::NoButton, "Try Again"},
                {IDCONTINUE, QMessageBox::NoButton, "Continue"}};
    default:
        return {{IDOK, QMessageBox::Ok, ""}};
    }
}

// Reads the second hex digit: MB_YESNO | MB_ICONQUESTION is 0x24, which leaves 0x20, the question
// mark.
QMessageBox::Icon iconFor(int flags)
{
    switch (flags & 0xF0)
    {
    case MB_ICONHAND:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MB_ICONASTERISK:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// Null when no window of the program is active; the dialog then has no parent.
QWidget* dialogParent()
{
    return QApplication::activeWindow();
}

// The part of the screen's height a scrolling text may take; the rest is left to the caption,
// the buttons and the margins.
constexpr int kTextShareOfScreen_percent = 60;

// A text taller than the screen allows (a listing of hundreds of lines) scrolls inside the box,
// which then fits the screen with its buttons: the box's label gives way to a scroll area holding
// the same text. Shorter texts keep the plain box.
void scrollTextTallerThanScreen(QMessageBox& box)
{
    // The label is found by the object name Qt gives it inside the box. If it or the grid is not
    // found, the box keeps its plain form.
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    const QScreen* screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
    if (!label || !grid || !screen)
        return;
    const QRect available = screen->availableGeometry();
    // With 1000 pixels of free height the text may take 600.
    const int limit = available.height() * kTextShareOfScreen_percent / 100;
    const QFontMetrics metrics(label->font());
    const int textWidth = std::min(available.width() / 2, 640);
    // The height of 1 << 24 is there so that the text wraps at textWidth but is not limited
    // downwards; the result is the height it really needs.
    const QRect needed = metrics.boundingRect(QRect(0, 0, textWidth, 1 << 24),
                                              Qt::TextWordWrap | Qt::AlignLeft, label->text());
    if (needed.height() <= limit)
        return;
    // The label's cell is read while the label is still in the grid, so that the scroll area can
    // take the same place.
    int row = 0, column = 0, rows = 1, columns = 1;
    grid->getItemPosition(grid->indexOf(label), &row, &column, &rows, &columns);
    // Has no parent yet; setWidget below hands it to the scroll area, which belongs to the box.
    auto* text = new QLabel(label->text());
    text->setTextFormat(box.textFormat());
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* scroll = new QScrollArea(&box);
    scroll->setObjectName(QStringLiteral("scrolledText"));
    scroll->setWidget(text);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The horizontal bar is off, so the width must hold the text, the vertical bar and the frame
    // on both sides, with 8 pixels to spare.
    scroll->setFixedSize(needed.width() + scroll->verticalScrollBar()->sizeHint().width() +
                             2 * scroll->frameWidth() + 8,
                         limit);
    label->hide();
    grid->removeWidget(label);
    grid->addWidget(scroll, row, column, rows, columns);
}

} // namespace

// Returns the id of the chosen button. A scripted answer without an act returns before any window
// is made; one with an act gets the finished box to look at.
int MyMessageBox(const std::string& Text, const std::string& Caption, int Flags)
{
    DialogAnswer answer;
    const bool scripted =
        mx::platform::takeScriptedAnswer(DialogCall{DialogKind::MessageBox, Caption, Text}, answer);
    if (scripted && !answer.act)
        return answer.button;

    QMessageBox box(iconFor(Flags), QString::fromStdString(Caption), QString::fromStdString(Text),
                    QMessageBox::NoButton, dialogParent());
    // The box keeps itself above stay-on-top windows instead of lowering them.
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // exec's own result does not serve for buttons with their own text, so the clicked button is
    // looked up here.
    std::map<QAbstractButton*, int> ids;
    const auto specs = buttonsFor(Flags);
    for (const auto& spec : specs)
    {
        QAbstractButton* button =
            spec.standard != QMessageBox::NoButton
                ? box.addButton(spec.standard)
                : box.addButton(QString::fromLatin1(spec.text), QMessageBox::ActionRole);
        ids[button] = spec.id;
    }
    // The third hex digit counts from 0: MB_DEFBUTTON2 is 0x100 and gives index 1, which is No in
    // a Yes/No box. An index past the list sets no default here and leaves the choice to Qt.
    const size_t defaultIndex = static_cast<size_t>((Flags & 0xF00) >> 8);
    if (defaultIndex < specs.size())
        for (const auto& [button, id] : ids)
            if (id == specs[defaultIndex].id)
                box.setDefaultButton(qobject_cast<QPushButton*>(button));
    // Done before the box is shown, so that it is laid out with the scroll area in place.
    scrollTextTallerThanScreen(box);
    if (scripted)
    {
        // A script that looks at the box: it stands on the screen, modal, while act runs.
        box.setWindowModality(Qt::ApplicationModal);
        box.show();
        // show does not wait as exec does, so act runs at once. Whatever act does to the box, the
        // script's button is the result.
        answer.act(box);
        box.hide();
        return answer.button;
    }
    box.exec();
    const auto found = ids.find(box.clickedButton());
    // Anything but a listed button counts as cancel, even in a box that has no Cancel button.
    return found != ids.end() ? found->second : IDCANCEL;
}

void ShowMessage(const std::string& Text)
{
    const std::string caption =
        QCoreApplication::instance() ? QCoreApplication::applicationName().toStdString() : std::string();
    MyMessageBox(Text, caption, MB_OK);
}

// Must be called straight after the call that failed, because other library calls in between may
// change errno.
void DisplayLastError(const std::string& As)
{
    const int code = errno; // read first: anything called below may change it
    MyMessageBox(As + "\n" + std::strerror(code), "LastError (displayed by KORVEL)", MB_ICONHAND);
}

int KorvelMessageBox(const std::string& mess, const std::string& Title, const std::string& S123, int DefButon)
{
    DialogAnswer answer;
    if (mx::platform::takeScriptedAnswer(DialogCall{DialogKind::OwnMessageBox, Title, mess}, answer))
    {
        // The global is set as well, so that code reading it later finds the scripted answer there
        // too.
        KorvelMsgModalResult = answer.button;
        return answer.button;
    }
    TFormKorvelMsg form(nullptr);
    form.prepareBox(mess, Title, S123, DefButon);
    form.exec();
    return KorvelMsgModalResult;
}

// Announces itself to a script with the same kind as KorvelMessageBox, so the two differ there by
// title and text alone.
int KorvelMessageBox4(const std::string& mess, const std::string& Title, const std::string& S1234,
                      int DefButon)
{
    DialogAnswer answer;
    if (mx::platform::takeScriptedAnswer(DialogCall{DialogKind::OwnMessageBox, Title, mess}, answer))
    {
        KorvelMsgModalResult = answer.button;
        return answer.button;
    }
    TFormKorvelMsg4 form(nullptr);
    form.prepareBox(mess, Title, S1234, DefButon);
    form.exec();
    return KorvelMsgModalResult;
}

// Value is both the text offered at first and the result; it stays untouched when the user or the
// script declines.
bool MyInputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value)
{
    DialogAnswer answer;
    if (mx::platform::takeScriptedAnswer(DialogCall{DialogKind::InputQuery, Caption, Prompt, Value}, answer))
    {
        if (answer.accepted)
            Value = answer.text;
        return answer.accepted;
    }
    QWidget* parent = dialogParent();
    if (parent)
    {
        parent->raise();
        parent->activateWindow();
    }
    QInputDialog dialog(parent);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(QString::fromStdString(Caption));
    dialog.setLabelText(QString::fromStdString(Prompt));
    dialog.setTextValue(QString::fromStdString(Value));
    QFont font = dialog.font();
    font.setPixelSize(16); // a larger text than the program's other dialogs
    dialog.setFont(font);

    // exec runs its own event loop, in which the rest of the program still gets events; the flag
    // is up for just that time.
    STOPKEYACTIVITY = true;
    const bool ok = dialog.exec() == QDialog::Accepted;
    STOPKEYACTIVITY = false;
    if (ok)
        Value = dialog.textValue().toStdString();
    return ok;
}

// Handles the events that are waiting. Handlers can run inside this call, so a caller must expect
// state to have changed when it returns.
void APM()
{
    QCoreApplication::processEvents();
}

namespace mx::shell
{

// Splits a list whose items may be quoted: "a,b",c, gives three items, namely a,b then c then an
// empty one. An empty text gives no items at all.
std::vector<std::string> splitDelimited(const std::string& text, char delimiter, char quote)
{
    std::vector<std::string> items;
    size_t p = 0;
    while (p < text.size())
    {
        std::string item;
        if (text[p] == quote)
        {
            ++p;
            while (p < text.size())
            {
                if (text[p] == quote)
                {
                    // A doubled quote inside a quoted item stands for one quote character; a
                    // single one ends the item.
                    if (p + 1 < text.size() && text[p + 1] == quote)
                    {
                        item += quote;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        }
        else
        {
            const size_t end = text.find(delimiter, p);
            const size_t stop = end == std::string::npos ? text.size() : end;
            item = text.substr(p, stop - p);
            p = stop;
        }
        items.push_back(item);
        // Without a delimiter after a closing quote, the next character starts a new item: "a"b
        // gives a and b.
        if (p < text.size() && text[p] == delimiter)
        {
            // A delimiter at the very end has an empty item after it, which the loop would not
            // reach.
            if (p + 1 == text.size())
                items.emplace_back();
            ++p;
        }
    }
    return items;
}

// Returns exactly count captions: Yes,No with a count of 3 gives Yes, No and an empty one, and
// surplus items are dropped. count must not be negative.
std::vector<std::string> ownBoxCaptions(const std::string& list, int count)
{
    std::vector<std::string> captions = splitDelimited(list, ',');
    captions.resize(static_cast<size_t>(count));
    return captions;
}

// Spreads fewer buttons over three designed places. With lefts 10, 100 and 190, a single button
// moves to 100, and two stand at 10 and 190. Other counts, or fewer than three places, keep the
// design.
std::vector<int> ownBoxButtonLefts(const std::vector<int>& designedLefts, int visibleCount)
{
    std::vector<int> lefts = designedLefts;
    if (lefts.size() >= 3)
    {
        if (visibleCount == 1)
            lefts[0] = designedLefts[1];
        else if (visibleCount == 2)
            lefts[1] = designedLefts[2];
    }
    return lefts;
}

// Turns a number counted from 1 into an index; 0 and less mean the first button. Button 3 of 2
// gives -1, for no such button.
int ownBoxDefaultIndex(int DefButon, int buttonCount)
{
    const int index = DefButon < 2 ? 0 : DefButon - 1;
    return index < buttonCount ? index : -1;
}

// Up to two lines need no extra height, and each further line adds 20: three lines give 20, five
// give 60.
int ownBoxExtraHeight(int lineCount)
{
    return lineCount > 2 ? 20 * lineCount - 40 : 0;
}

} // namespace mx::shell
