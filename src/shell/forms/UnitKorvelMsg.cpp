/*
 * Shows a message box whose three buttons report the choice in two ways: a number in the shared
 * KorvelMsgModalResult and a dialog result code. prepareBox must run before the box is shown, as
 * it fills in the texts, fits the height and sets up the buttons. Showing the box then triggers
 * FormActivate, which clears the previous choice before a click can store a new one.
 */
#include "shell/forms/UnitKorvelMsg.h"

#include "shell/KorvelMessages.h"
#include "shell/ShellState.h"
#include "shell/forms/OwnBox.h"
#include "shell/forms/WrapButton.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>

TFormKorvelMsg* FormKorvelMsg = nullptr;

namespace
{
// Left edges in Panel1; at 160 px wide the buttons span 22-182, 210-370 and 404-564 of the 599 px
// panel.
const std::vector<int> kDesignedLefts = {22, 210, 404};
}

TFormKorvelMsg::TFormKorvelMsg(QWidget* Owner)
    : QDialog(Owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::WindowStaysOnTopHint)
{
    setWindowTitle(QStringLiteral("Korvel message"));
    setFont(mx::shell::tahoma(10));
    resize(kClientWidth_px, kClientHeight_px);
    move(100, 150);

    Panel1 = new QWidget(this);
    Panel1->setGeometry(0, kClientHeight_px - kPanelHeight_px, kClientWidth_px, kPanelHeight_px);
    // Pointers to the members let the loop fill Btn1 to Btn3 in the same order as kDesignedLefts.
    QPushButton** buttons[] = {&Btn1, &Btn2, &Btn3};
    for (int i = 0; i < 3; ++i)
    {
        auto* button = new mx::shell::WrapButton(Panel1);
        button->setGeometry(kDesignedLefts[static_cast<size_t>(i)], 4, 160, 60);
        button->setText(QStringLiteral("Btn %1").arg(i + 1));
        button->setFont(mx::shell::tahoma(13));
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then
        // click one of them.
        button->setAutoDefault(false);
        *buttons[i] = button;
    }
    Memo1 = new QPlainTextEdit(this);
    Memo1->setGeometry(28, 7, 429, kMemoHeight_px);
    mx::shell::styleMessageMemo(Memo1, 13);

    connect(Btn1, &QPushButton::clicked, this, [this] { Btn1Click(Btn1); });
    connect(Btn2, &QPushButton::clicked, this, [this] { Btn2Click(Btn2); });
    connect(Btn3, &QPushButton::clicked, this, [this] { Btn3Click(Btn3); });
}

TFormKorvelMsg::~TFormKorvelMsg() = default;

void TFormKorvelMsg::prepareBox(const std::string& mess, const std::string& Title, const std::string& S123,
                                int DefButon)
{
    setWindowTitle(QString::fromStdString(Title));
    setLayoutDirection(Qt::LeftToRight);
    Memo1->setLayoutDirection(Qt::LeftToRight);

    const std::vector<std::string> lines = mx::shell::messageLines(mess);
    const int extra = mx::shell::ownBoxExtraHeight(static_cast<int>(lines.size()));
    if (extra > 0)
    {
        // Form and memo grow by the same amount, so the gap above the panel stays: with 40 extra,
        // the heights 206 and 43 become 246 and 83, and the panel moves from 126 to 166.
        resize(width(), height() + extra);
        Memo1->resize(Memo1->width(), Memo1->height() + extra);
        alignPanel(); // a hidden form gets its resize event only when shown
    }
    Memo1->clear();
    for (const auto& line : lines)
        Memo1->appendPlainText(QString::fromStdString(line));

    mx::shell::applyOwnBoxButtons({Btn1, Btn2, Btn3}, kDesignedLefts, mx::shell::ownBoxCaptions(S123, 3),
                                  DefButon);
}

void TFormKorvelMsg::FormActivate(QObject* /*Sender*/)
{
    // Zero means no button was chosen, and it stays zero if the box is closed from its title bar.
    KorvelMsgModalResult = 0;
    mx::shell::focusDefaultButton({Btn1, Btn2, Btn3});
}

void TFormKorvelMsg::Btn1Click(QObject* /*Sender*/)
{
    // Stored before done(), so the number is already there when the dialog reports that it has
    // finished.
    KorvelMsgModalResult = 1;
    done(IDYES);
}

void TFormKorvelMsg::Btn2Click(QObject* /*Sender*/)
{
    KorvelMsgModalResult = 2;
    done(IDNO);
}

void TFormKorvelMsg::Btn3Click(QObject* /*Sender*/)
{
    KorvelMsgModalResult = 3;
    done(IDCANCEL);
}

void TFormKorvelMsg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormActivate(this);
}

void TFormKorvelMsg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    alignPanel();
}

void TFormKorvelMsg::alignPanel()
{
    // No layout manages the panel, so it is placed by hand after each size change.
    Panel1->setGeometry(0, height() - kPanelHeight_px, width(), kPanelHeight_px);
}

void TFormKorvelMsg::keyPressEvent(QKeyEvent* event)
{
    // QDialog would otherwise reject the dialog on Esc, ending it without a choice.
    if (event->key() == Qt::Key_Escape) // no cancel button: Esc leaves the box open
    {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
