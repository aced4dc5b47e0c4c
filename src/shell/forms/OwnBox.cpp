/*
 * Styles the message memo of the own boxes and sets up their buttons. applyOwnBoxButtons marks at
 * most one button as default, and focusDefaultButton later looks for that mark, so it must run
 * second.
 */
#include "shell/forms/OwnBox.h"

#include "shell/KorvelMessages.h"

#include <QCursor>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>

namespace mx::shell
{

QFont tahoma(int pixelHeight)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixelHeight);
    return font;
}

void styleMessageMemo(QPlainTextEdit* memo, int pixelHeight)
{
    memo->setFrameShape(QFrame::NoFrame);
    memo->setFont(tahoma(pixelHeight));
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setLayoutDirection(Qt::LeftToRight);
    QPalette palette = memo->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    memo->setPalette(palette);
}

std::vector<std::string> messageLines(const std::string& mess)
{
    return splitDelimited(mess, '\n');
}

void applyOwnBoxButtons(const std::vector<QPushButton*>& buttons, const std::vector<int>& designedLefts,
                        const std::vector<std::string>& captions, int DefButon)
{
    int visible = 0;
    // Captions and lefts are read at every button's index, so both need at least as many entries
    // as buttons; two captions and one empty string make visible 2.
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        buttons[i]->setAutoDefault(false);
        buttons[i]->setDefault(false);
        buttons[i]->setText(QString::fromStdString(captions[i]));
        buttons[i]->setVisible(!captions[i].empty());
        visible += captions[i].empty() ? 0 : 1;
    }
    const std::vector<int> lefts = ownBoxButtonLefts(designedLefts, visible);
    for (size_t i = 0; i < buttons.size(); ++i)
        buttons[i]->move(lefts[i], buttons[i]->y());
    // A negative index leaves every button without the default mark, and focusDefaultButton then
    // does nothing.
    const int index = ownBoxDefaultIndex(DefButon, static_cast<int>(buttons.size()));
    if (index >= 0)
        buttons[static_cast<size_t>(index)]->setDefault(true);
}

void focusDefaultButton(const std::vector<QPushButton*>& buttons)
{
    for (QPushButton* button : buttons)
    {
        if (!button->isDefault())
            continue;
        button->setFocus(Qt::OtherFocusReason);
        // Button positions are relative to the parent, hence the parent's mapping; x 100 and width
        // 80 give a centre at 140.
        const QPoint centre(button->x() + button->width() / 2, button->y() + button->height() / 2);
        QCursor::setPos(button->parentWidget()->mapToGlobal(centre));
        return;
    }
}

} // namespace mx::shell
