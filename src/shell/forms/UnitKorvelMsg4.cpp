/*
 * Shows a message with four buttons and leaves the number of the clicked one in the shared
 * KorvelMsgModalResult. One form can serve many boxes: prepareBox replaces the texts before a
 * show, showEvent resets the result through FormActivate and sets the focus, and a click handler
 * stores its number before it closes the dialog.
 */
#include "shell/forms/UnitKorvelMsg4.h"

#include "platform/WindowPlacement.h"
#include "shell/KorvelMessages.h"
#include "shell/ShellState.h"
#include "shell/forms/OwnBox.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>

TFormKorvelMsg4* FormKorvelMsg4 = nullptr;

namespace
{
const std::vector<int> kDesignedLefts = {25, 173, 318, 463};
const int kButtonWidths_px[] = {138, 138, 139, 139};
} // namespace

TFormKorvelMsg4::TFormKorvelMsg4(QWidget* Owner)
    : QDialog(Owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(QStringLiteral("Korvel message"));
    setFont(mx::shell::tahoma(10));
    setFixedSize(kClientWidth_px, kClientHeight_px);
    mx::platform::setWindowPlacement(*this, mx::platform::WindowPlacement::ScreenCentre);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setGeometry(51, 15, 378, 53);
    Memo1->setReadOnly(true);
    // Keeps the keyboard focus on the buttons; the text can't take it by Tab or click.
    Memo1->setFocusPolicy(Qt::NoFocus);
    mx::shell::styleMessageMemo(Memo1, 12);

    QPushButton** buttons[] = {&Btn1, &Btn2, &Btn3, &Btn4};
    for (int i = 0; i < 4; ++i)
    {
        auto* button = new QPushButton(this);
        button->setGeometry(kDesignedLefts[static_cast<size_t>(i)], 84, kButtonWidths_px[i], 24);
        button->setText(QStringLiteral("Btn %1").arg(i + 1));
        // In a QDialog push buttons are auto-default, so Enter would follow the focused one;
        // switching this off leaves the default to applyOwnBoxButtons.
        button->setAutoDefault(false);
        *buttons[i] = button;
    }
    // These connections must follow the loop, which is what fills Btn1 to Btn4.
    connect(Btn1, &QPushButton::clicked, this, [this] { Btn1Click(Btn1); });
    connect(Btn2, &QPushButton::clicked, this, [this] { Btn2Click(Btn2); });
    connect(Btn3, &QPushButton::clicked, this, [this] { Btn3Click(Btn3); });
    connect(Btn4, &QPushButton::clicked, this, [this] { Btn4Click(Btn4); });
}

TFormKorvelMsg4::~TFormKorvelMsg4() = default;

void TFormKorvelMsg4::prepareBox(const std::string& mess, const std::string& Title, const std::string& S1234,
                                 int DefButon)
{
    setWindowTitle(QString::fromStdString(Title));
    Memo1->clear();
    setLayoutDirection(Qt::LeftToRight);
    Memo1->setLayoutDirection(Qt::LeftToRight);
    for (const auto& line : mx::shell::messageLines(mess)) // this box never grows
        Memo1->appendPlainText(QString::fromStdString(line));
    mx::shell::applyOwnBoxButtons({Btn1, Btn2, Btn3, Btn4}, kDesignedLefts,
                                  mx::shell::ownBoxCaptions(S1234, 4), DefButon);
}

void TFormKorvelMsg4::FormActivate(QObject* /*Sender*/)
{
    // Zero means no button was clicked, which is what remains after closing by the title bar.
    KorvelMsgModalResult = 0;
    mx::shell::focusDefaultButton({Btn1, Btn2, Btn3, Btn4});
}

void TFormKorvelMsg4::Btn1Click(QObject* /*Sender*/)
{
    KorvelMsgModalResult = 1;
    done(IDYES);
}

void TFormKorvelMsg4::Btn2Click(QObject* /*Sender*/)
{
    KorvelMsgModalResult = 2;
    done(IDNO);
}

void TFormKorvelMsg4::Btn3Click(QObject* /*Sender*/)
{
    KorvelMsgModalResult = 3;
    done(IDCANCEL);
}

void TFormKorvelMsg4::Btn4Click(QObject* /*Sender*/)
{
    KorvelMsgModalResult = 4;
    // Same dialog code as Btn3, so KorvelMsgModalResult (3 or 4) is what tells the two apart.
    done(IDCANCEL);
}

void TFormKorvelMsg4::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormActivate(this);
}

void TFormKorvelMsg4::keyPressEvent(QKeyEvent* event)
{
    // QDialog would reject the box on Escape; swallowing the key keeps it open.
    if (event->key() == Qt::Key_Escape)
    {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
