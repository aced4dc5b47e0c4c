/*
 * Provides a radio group addressed by item index and a line edit that reads and writes decimals.
 * Both wrap Qt widgets so that the dialogs work with plain indexes, strings and doubles. In the
 * group, button ids equal item positions from 0 upward, which every lookup relies on.
 */
#include "panels/forms/PanelsControls.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>
#include <QRegularExpressionValidator>

#include <charconv>

namespace mx::panels
{

// The column count is raised to at least 1 because setItems divides by it.
RadioGroup::RadioGroup(const QString& caption, int columns, QWidget* parent)
    : QGroupBox(caption, parent), m_columns(std::max(1, columns))
{
    m_buttons = new QButtonGroup(this);
    m_buttons->setExclusive(true);
    m_layout = new QGridLayout(this);
    m_layout->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // idClicked comes from user clicks, not from setChecked, which is why setItemIndex has to run
    // onClick itself.
    connect(m_buttons, &QButtonGroup::idClicked, this,
            [this](int)
            {
                if (onClick)
                    onClick();
            });
}

// Replaces all buttons and leaves nothing selected, without running onClick. A caller that wants a
// selection has to set it afterwards.
void RadioGroup::setItems(const std::vector<std::string>& items)
{
    for (QAbstractButton* button : m_buttons->buttons())
    {
        m_buttons->removeButton(button);
        delete button;
    }
    // Rounds up and fills column by column: 7 items in 3 columns give 3 rows, and item 4 lands in
    // row 1, column 1. The ids handed out here run without gaps.
    const int rows = (static_cast<int>(items.size()) + m_columns - 1) / m_columns;
    for (size_t i = 0; i < items.size(); ++i)
    {
        auto* button = new QRadioButton(QString::fromStdString(items[i]), this);
        const int index = static_cast<int>(i);
        m_buttons->addButton(button, index);
        m_layout->addWidget(button, rows > 0 ? index % rows : 0, rows > 0 ? index / rows : 0);
    }
}

std::vector<std::string> RadioGroup::items() const
{
    std::vector<std::string> texts;
    // The first id without a button ends the list, which works because the ids have no gaps.
    for (int i = 0; m_buttons->button(i); ++i)
        texts.push_back(m_buttons->button(i)->text().toStdString());
    return texts;
}

int RadioGroup::itemIndex() const
{
    return m_buttons->checkedId();
}

void RadioGroup::setItemIndex(int index)
{
    // Setting the current index again does nothing. This also ends the chain when two controls
    // update each other through their callbacks.
    if (index == itemIndex())
        return;
    if (QAbstractButton* button = m_buttons->button(index))
        button->setChecked(true);
    else if (QAbstractButton* checked = m_buttons->checkedButton())
    {
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted for that one step. This path serves -1 and other indexes without a button.
        m_buttons->setExclusive(false);
        checked->setChecked(false);
        m_buttons->setExclusive(true);
    }
    if (onClick)
        onClick();
}

std::string RadioGroup::itemText(int index) const
{
    const QAbstractButton* button = m_buttons->button(index);
    return button ? button->text().toStdString() : std::string();
}

NumericEdit::NumericEdit(bool isSigned, double upperLimit, QWidget* parent)
    : QLineEdit(parent), m_upper(upperLimit)
{
    setAlignment(Qt::AlignRight);
    setMaxLength(100);
    setValidator(
        new QRegularExpressionValidator(QRegularExpression(isSigned ? QStringLiteral("-?[0-9]*[.,]?[0-9]*")
                                                                    : QStringLiteral("[0-9]*[.,]?[0-9]*")),
                                        this));
    connect(this, &QLineEdit::textChanged, this, [this] { showLimit(); });
    setValue(0);
}

double NumericEdit::value() const
{
    // Reads "12,5" as 12.5 whatever the system locale, because from_chars knows only the point. It
    // takes no leading plus either, so that is skipped. An empty text or a lone "-" gives 0.
    std::string t = text().trimmed().toStdString();
    for (char& c : t)
        if (c == ',')
            c = '.';
    double v = 0;
    const char* first = t.data() + (!t.empty() && t[0] == '+' ? 1 : 0);
    const auto r = std::from_chars(first, t.data() + t.size(), v);
    return r.ec == std::errc() ? v : 0.0;
}

void NumericEdit::setValue(double value)
{
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    setText(QString::fromLatin1(buffer, static_cast<int>(r.ptr - buffer)));
}

void NumericEdit::showLimit()
{
    // The limit only changes the colours: with a limit of 90, a typed 95 turns yellow but value()
    // still returns 95.
    setStyleSheet(value() > m_upper ? QStringLiteral("QLineEdit { background: yellow; color: red; }")
                                    : QString());
}

} // namespace mx::panels
