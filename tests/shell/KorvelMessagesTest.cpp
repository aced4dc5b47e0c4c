/*
 * Checks the shell's message boxes, input query and caption splitting. The form tests fill a form
 * with prepareBox and read its widgets without showing it, while the box tests run the real modal
 * call. Such a call blocks until the box closes, so a test must first queue its action with
 * ModalDriver and then make the call; the action runs inside the dialog's event loop, looks at the
 * widgets and ends the dialog, and the result is checked afterwards. The globals
 * KorvelMsgModalResult and STOPKEYACTIVITY are read during and after a box to see the state it
 * leaves. The last test takes its answers from a script instead, so it needs no driver.
 */
#include "shell/KorvelMessages.h"
#include "shell/ShellState.h"
#include "shell/forms/UnitKorvelMsg.h"
#include "shell/forms/UnitKorvelMsg4.h"

#include "support/QtApp.h"
#include "support/ScriptedDialogs.h"
#include "support/Wait.h"

#include <QApplication>
#include <QCursor>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

namespace
{

// Acts on the modal dialog once it is shown; a dialog still open after the hang limit is closed
// with a test failure, so a fault never leaves the test waiting.
class ModalDriver
{
public:
    // The call to qtApp comes first because timers and dialogs need a Qt application object. The
    // timer set here is only the safety net; onShow adds the real action.
    ModalDriver()
    {
        test::qtApp();
        QTimer::singleShot(test::kHangLimit_ms, &m_guard,
                           []
                           {
                               // With no modal widget at the limit nothing is blocked, so the
                               // guard stays silent. Otherwise the failure is recorded without
                               // stopping the test, and close() ends the dialog's loop so that the
                               // blocked call can return.
                               if (QWidget* w = QApplication::activeModalWidget())
                               {
                                   ADD_FAILURE() << "dialog left open";
                                   w->close();
                               }
                           });
    }
    // Call this before the call that opens the dialog. A timer of 0 ms cannot fire until an event
    // loop runs, and the next loop is normally the dialog's own, so act then finds it as the
    // active modal widget. The function is copied into the lambda because the parameter is gone by
    // that time.
    void onShow(std::function<void(QWidget*)> act)
    {
        QTimer::singleShot(0, &m_guard,
                           [act]
                           {
                               QWidget* w = QApplication::activeModalWidget();
                               if (!w)
                               {
                                   ADD_FAILURE() << "no modal dialog";
                                   return;
                               }
                               act(w);
                           });
    }

private:
    // Context object of both timers. When it dies with the driver, timers that have not fired are
    // dropped, so the guard of one block cannot close a dialog opened in a later one.
    QObject m_guard;
};

// Sends the key to the focused child, or to the dialog itself when no child has focus, so the test
// does not depend on the window system giving keyboard focus. sendEvent works at once: the effect
// is there when this returns. Qt hands a key the child ignores on to its parent, so the dialog
// gets its turn too.
void pressKey(QWidget* dialog, int key)
{
    QWidget* target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

// Lists the buttons in number order: index i is button i + 1, the number a press on it returns.
std::vector<QPushButton*> buttonsOf(TFormKorvelMsg& form)
{
    return {form.Btn1, form.Btn2, form.Btn3};
}

// x() and y() are relative to the button's parent, so the parent must do the mapping; mapping
// through the button itself would count its offset twice.
QPoint centreOnScreen(QPushButton* button)
{
    return button->parentWidget()->mapToGlobal(
        QPoint(button->x() + button->width() / 2, button->y() + button->height() / 2));
}

} // namespace

TEST(DelimitedText, SplitsStrictlyWithQuotes)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> items;
    };
    // An empty text gives no items, but once there is a comma both of its sides count: "a," gives
    // "a" and "". Inside quotes a comma is plain text and a doubled quote stands for one quote.
    const Case cases[] = {
        {"Skew,Tilt,None", {"Skew", "Tilt", "None"}},
        {"", {}},
        {"a,,c", {"a", "", "c"}},
        {" a , b", {" a ", " b"}}, // blanks belong to the captions
        {"a,", {"a", ""}},
        {"\"x,y\",z", {"x,y", "z"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"\"ab\"cd,e", {"ab", "cd", "e"}}, // text after a closing quote starts a new item
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(mx::shell::splitDelimited(c.text, ','), c.items);
    }
    // One caption for three buttons is padded with empty ones, so each button has an entry to
    // read.
    EXPECT_EQ(mx::shell::ownBoxCaptions("One", 3), (std::vector<std::string>{"One", "", ""}));
}

TEST(KorvelMsgForm, ButtonsShowAndMoveByCaptionCount)
{
    test::qtApp();
    struct Case
    {
        const char* captions;
        std::vector<bool> visible;
        std::vector<int> lefts;
    };
    // The places of hidden buttons are checked too. With two captions button 2 moves from 210 to
    // 404, where hidden button 3 stays; with no caption all three keep the places they have with
    // three captions.
    const Case cases[] = {
        {"Skew,Tilt,None", {true, true, true}, {22, 210, 404}},
        {"Only", {true, false, false}, {210, 210, 404}}, // one button in the middle
        {"Yes,No", {true, true, false}, {22, 404, 404}}, // two buttons at the outer places
        {"", {false, false, false}, {22, 210, 404}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.captions);
        TFormKorvelMsg form;
        form.prepareBox("message", "Title", c.captions, 0);
        const auto buttons = buttonsOf(form);
        for (size_t i = 0; i < 3; ++i)
        {
            // The form is never shown here, so isVisible() would be false for every button.
            // isHidden() still tells what was set on the button itself.
            EXPECT_EQ(!buttons[i]->isHidden(), c.visible[i]) << "button " << i + 1;
            EXPECT_EQ(buttons[i]->x(), c.lefts[i]) << "button " << i + 1;
        }
        EXPECT_EQ(form.windowTitle(), "Title");
    }
}

TEST(KorvelMsgForm, DefaultButtonByNumber)
{
    test::qtApp();
    // The first number is the one passed in, the second the index of the expected default button.
    // 0 counts as 1, so both give index 0. A number above 3 gives no default at all: -1 matches no
    // i, so all three buttons must say false.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, -1}, {99, -1}};
    for (const auto& [defButon, expected] : cases)
    {
        SCOPED_TRACE(defButon);
        TFormKorvelMsg form;
        form.prepareBox("m", "T", "A,B,C", defButon);
        const auto buttons = buttonsOf(form);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(buttons[static_cast<size_t>(i)]->isDefault(), i == expected);
    }
}

TEST(KorvelMsgForm, GrowsTwentyPixelsPerLineBeyondTwo)
{
    test::qtApp();
    // The second number is the extra height. Five lines are three more than two, so 3 * 20 = 60
    // pixels are added to the form and to the memo alike.
    const std::pair<const char*, int> cases[] = {{"one", 0}, {"one\ntwo", 0}, {"1\n2\n3\n4\n5", 60}};
    for (const auto& [mess, extra] : cases)
    {
        SCOPED_TRACE(mess);
        TFormKorvelMsg form;
        form.prepareBox(mess, "T", "OK", 0);
        EXPECT_EQ(form.height(), TFormKorvelMsg::kClientHeight_px + extra);
        EXPECT_EQ(form.Memo1->height(), TFormKorvelMsg::kMemoHeight_px + extra);
        EXPECT_EQ(form.Panel1->y(), form.height() - TFormKorvelMsg::kPanelHeight_px); // stays at the bottom
    }
    // Quotes around a whole line are dropped, and the comma between them does not break the line,
    // so three lines remain.
    TFormKorvelMsg form;
    form.prepareBox("first\n\"quoted, line\"\nthird", "T", "OK", 0);
    EXPECT_EQ(form.Memo1->toPlainText(), "first\nquoted, line\nthird");
}

TEST(KorvelMessageBox, DefaultHoldsFocusAndPointerAndClickReturnsItsNumber)
{
    ModalDriver driver;
    // A number no button returns, so the 0 seen inside the box proves a reset and is not a
    // leftover.
    KorvelMsgModalResult = 99;
    driver.onShow(
        [](QWidget* w)
        {
            auto* form = dynamic_cast<TFormKorvelMsg*>(w);
            // A failed ASSERT leaves only this lambda, not the test. The box would then stay open
            // until the driver's guard closes it.
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(KorvelMsgModalResult, 0); // reset when the box comes up
            EXPECT_EQ(form->focusWidget(), form->Btn1);
            EXPECT_EQ(QCursor::pos(), centreOnScreen(form->Btn1));
            // Clicks a button other than the default, so the result 2 can only come from the click
            // and not from the default's number 1.
            form->Btn2->click();
        });
    EXPECT_EQ(KorvelMessageBox("Which rotation?", "Rotate", "Skew,Tilt,None", 0), 2);
    EXPECT_EQ(KorvelMsgModalResult, 2);
}

TEST(KorvelMessageBox, EnterPressesTheDefaultEscDoesNothingCloseGivesZero)
{
    {
        ModalDriver driver;
        // Default number 0 means the first button, so Return gives 1, the same as a click on it.
        driver.onShow([](QWidget* w) { pressKey(w, Qt::Key_Return); });
        EXPECT_EQ(KorvelMessageBox("Done", "T", "OK", 0), 1);
    }
    {
        ModalDriver driver;
        driver.onShow(
            [](QWidget* w)
            {
                // The key is fully handled when pressKey returns, so the visibility can be read at
                // once. As Escape leaves the box open, the action has to close it itself, which
                // gives 0.
                pressKey(w, Qt::Key_Escape);
                EXPECT_TRUE(w->isVisible()); // no cancel button
                w->close();
            });
        EXPECT_EQ(KorvelMessageBox("Done", "T", "OK", 0), 0);
    }
    {
        ModalDriver driver; // no buttons at all: only the close box ends it
        driver.onShow([](QWidget* w) { w->close(); });
        EXPECT_EQ(KorvelMessageBox("Nothing to press", "T", "", 0), 0);
        EXPECT_EQ(KorvelMsgModalResult, 0);
    }
}

TEST(KorvelMessageBox4, PlacesFourButtonsAndReturnsOneToFour)
{
    test::qtApp();
    {
        TFormKorvelMsg4 form;
        // Three commas give four captions, the last three empty. The single button goes to 173 and
        // not to the 25 it has with two or three captions.
        form.prepareBox("1\n2\n3\n4\n5", "T", "Only,,,", 0);
        EXPECT_EQ(form.height(), TFormKorvelMsg4::kClientHeight_px); // never grows
        EXPECT_EQ(form.Btn1->x(), 173);
        EXPECT_TRUE(form.Btn2->isHidden() && form.Btn3->isHidden() && form.Btn4->isHidden());
    }
    {
        TFormKorvelMsg4 form;
        form.prepareBox("m", "T", "A,B,,", 0);
        EXPECT_EQ(form.Btn1->x(), 25);
        EXPECT_EQ(form.Btn2->x(), 318);
    }
    ModalDriver driver;
    driver.onShow(
        [](QWidget* w)
        {
            auto* form = dynamic_cast<TFormKorvelMsg4*>(w);
            ASSERT_NE(form, nullptr);
            EXPECT_TRUE(form->Btn4->isDefault());
            EXPECT_EQ(form->focusWidget(), form->Btn4);
            EXPECT_EQ(form->Btn1->x(), 25); // three captions keep the designed places
            pressKey(w, Qt::Key_Return);
        });
    // An empty caption in the middle does not shift the numbers. In "A,,C,D" the caption D still
    // belongs to button 4, so default 4 selects it and Return gives 4, not 3.
    EXPECT_EQ(KorvelMessageBox4("Pick", "T", "A,,C,D", 4), 4);
    EXPECT_EQ(KorvelMsgModalResult, 4);
}

// "List layers" with 500 panels opened a box 7,086 pixels tall on a 1,080-pixel screen, its OK
// button out of reach. A text taller than the screen allows scrolls inside a box that fits it; a
// short text keeps the plain box.
TEST(MyMessageBox, LongTextScrollsInsideABoxThatFitsTheScreen)
{
    // Each round adds one line; i = 1 gives "P1_1_1_geometry   4 7", from 1 * 4 and 1 * 4 + 3.
    // With 500 lines the text is taller than the screen.
    std::string listing;
    for (int i = 1; i <= 500; ++i)
        listing += "P" + std::to_string(i) + "_" + std::to_string(i) + "_1_geometry   " +
                   std::to_string(i * 4) + " " + std::to_string(i * 4 + 3) + "\n";
    struct Case
    {
        std::string text;
        bool scrolls;
    };
    for (const Case& c : {Case{listing, true}, Case{"Panels sorted:\n1/1\n2/1\n", false}})
    {
        SCOPED_TRACE(c.scrolls ? "long" : "short");
        ModalDriver driver;
        // Capturing c by reference is fine here, because MyMessageBox blocks until the action has
        // run, while c is still alive.
        driver.onShow(
            [&c](QWidget* w)
            {
                auto* box = qobject_cast<QMessageBox*>(w);
                ASSERT_NE(box, nullptr);
                const QRect screen = box->screen()->availableGeometry();
                // frameGeometry() includes the title bar and borders, so these must fit on the
                // free part of the screen too.
                EXPECT_TRUE(screen.contains(box->frameGeometry())) << box->height() << " px tall";
                QAbstractButton* ok = box->button(QMessageBox::Ok);
                // The button's own corner is mapped to the screen, and the whole button must lie
                // inside, so that it can be reached with the pointer.
                EXPECT_TRUE(screen.contains(QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size())));
                // The scroll area is found by its object name. For the short text it must be
                // missing, which shows that the plain box was kept.
                auto* scroll = box->findChild<QScrollArea*>(QStringLiteral("scrolledText"));
                EXPECT_EQ(scroll != nullptr, c.scrolls);
                if (scroll)
                {
                    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
                    // The picture is for viewing by eye; no check depends on it.
                    box->grab().save(QStringLiteral("/tmp/mx-long-message-box.png"));
                }
                ok->click();
            });
        EXPECT_EQ(MyMessageBox(c.text, "500 layers", MB_OK), IDOK);
    }
}

TEST(MyMessageBox, DefaultButtonFromFlagsAndCloseGivesCancel)
{
    {
        ModalDriver driver;
        driver.onShow(
            [](QWidget* w)
            {
                auto* box = qobject_cast<QMessageBox*>(w);
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(box->windowTitle(), "Closing Viewer");
                // MB_DEFBUTTON2 means the second button of the set: for MB_YESNO that is No, so
                // pressing the default gives IDNO.
                EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
                box->defaultButton()->click();
            });
        EXPECT_EQ(MyMessageBox("Do you really want to exit?", "Closing Viewer", MB_YESNO | MB_DEFBUTTON2),
                  IDNO);
    }
    {
        ModalDriver driver;
        driver.onShow([](QWidget* w) { w->close(); });
        // Closing the box without a choice counts as Cancel, so a caller that acts only on IDOK
        // does nothing.
        EXPECT_EQ(MyMessageBox("Go on?", "C", MB_OKCANCEL | MB_ICONWARNING), IDCANCEL);
    }
    {
        ModalDriver driver;
        driver.onShow([](QWidget* w) { qobject_cast<QMessageBox*>(w)->button(QMessageBox::Yes)->click(); });
        EXPECT_EQ(MyMessageBox("Save?", "C", MB_YESNOCANCEL), IDYES);
    }
}

TEST(MyInputQuery, KeysPauseWhileOpenAndCancelKeepsTheValue)
{
    {
        ModalDriver driver;
        driver.onShow(
            [](QWidget* w)
            {
                auto* dialog = qobject_cast<QInputDialog*>(w);
                ASSERT_NE(dialog, nullptr);
                // The flag is read here while the dialog is open and again after both a cancel and
                // an accept, since each way out must clear it.
                EXPECT_TRUE(STOPKEYACTIVITY);
                EXPECT_EQ(dialog->textValue(), "10");
                // The text is changed before the cancel, so the later check for "10" proves that
                // an edit is dropped, not merely that nothing was typed.
                dialog->setTextValue("25");
                dialog->reject();
            });
        std::string value = "10";
        EXPECT_FALSE(MyInputQuery("Energy loss", "Please define the general energy loss (%)", value));
        EXPECT_EQ(value, "10");
        EXPECT_FALSE(STOPKEYACTIVITY);
    }
    {
        ModalDriver driver;
        driver.onShow(
            [](QWidget* w)
            {
                auto* dialog = qobject_cast<QInputDialog*>(w);
                dialog->setTextValue("25");
                dialog->accept();
            });
        std::string value = "10";
        EXPECT_TRUE(MyInputQuery("Energy loss", "Please define the general energy loss (%)", value));
        EXPECT_EQ(value, "25");
        EXPECT_FALSE(STOPKEYACTIVITY);
    }
}

TEST(ScriptedMessages, AnswersComeFromTheScript)
{
    // The expectations are queued in the order of the calls below. The search text may be part of
    // the message, as "really want to exit" is, or of the caption, as "LastError" is.
    test::DialogScriptGuard script;
    test::expectOwnMessageBox("Which rotation?", 3);
    test::expectMessageBox("really want to exit", IDYES);
    test::expectInput("energy loss", "", false);
    test::expectMessageBox("LastError", IDOK);

    EXPECT_EQ(KorvelMessageBox("Which rotation?", "Rotate", "Skew,Tilt,None", 0), 3);
    EXPECT_EQ(KorvelMsgModalResult, 3);
    EXPECT_EQ(MyMessageBox("Do you really want to exit?", "Closing Viewer", MB_YESNO), IDYES);
    std::string value = "10";
    EXPECT_FALSE(MyInputQuery("Energy loss", "Please define the general energy loss (%)", value));
    EXPECT_EQ(value, "10");

    // errno must be set right before the call, since other library calls in between could change
    // it. ENOENT supplies the second line of the expected text.
    errno = ENOENT;
    DisplayLastError("In KorvelRunCommand: [x]");
    // Three boxes and one input query make four entries. ASSERT is used because the lines below
    // read index 3, which a shorter log would not have.
    ASSERT_EQ(script.log().size(), 4u);
    EXPECT_EQ(script.log()[3].caption, "LastError (displayed by KORVEL)");
    EXPECT_EQ(script.log()[3].text, "In KorvelRunCommand: [x]\nNo such file or directory");
}
