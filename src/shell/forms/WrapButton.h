#pragma once
// A push button whose caption wraps onto several lines when it is wider than the button.

#include <QPushButton>

namespace mx::shell
{

class WrapButton : public QPushButton
{
public:
    explicit WrapButton(QWidget* parent) : QPushButton(parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace mx::shell
