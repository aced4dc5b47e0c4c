#pragma once
// Small controls of the panel dialogs: a radio group with an item index and a numeric edit.

#include <QGroupBox>
#include <QLineEdit>

#include <functional>
#include <string>
#include <vector>

class QButtonGroup;
class QGridLayout;

namespace mx::panels
{

// A captioned group of radio buttons laid out in columns. Choosing an item, by a click or by
// setItemIndex, runs onClick once when the selection changes.
class RadioGroup : public QGroupBox
{
public:
    RadioGroup(const QString& caption, int columns, QWidget* parent);

    void setItems(const std::vector<std::string>& items);
    std::vector<std::string> items() const;
    // The selected item, -1 when none.
    int itemIndex() const;
    void setItemIndex(int index);
    std::string itemText(int index) const;

    std::function<void()> onClick;

private:
    QButtonGroup* m_buttons = nullptr;
    QGridLayout* m_layout = nullptr;
    int m_columns = 1;
};

// A right-aligned decimal edit showing two decimals; values above the upper limit show in the
// error colours (yellow background, red text). Only a signed edit takes a minus sign.
class NumericEdit : public QLineEdit
{
public:
    NumericEdit(bool isSigned, double upperLimit, QWidget* parent);

    // The value typed ("." or "," as the decimal separator); 0 for text that is no number.
    double value() const;
    void setValue(double value);

private:
    void showLimit();
    double m_upper;
};

} // namespace mx::panels
