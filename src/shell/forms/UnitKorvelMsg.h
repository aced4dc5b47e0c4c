#pragma once
// The program's own message box with three captioned buttons (KorvelMessageBox).

#include <QDialog>

#include <string>

class QPlainTextEdit;
class QPushButton;
class QWidget;

class TFormKorvelMsg : public QDialog
{
public:
    explicit TFormKorvelMsg(QWidget* Owner = nullptr);
    ~TFormKorvelMsg() override;

    QWidget* Panel1 = nullptr;
    QPushButton* Btn1 = nullptr;
    QPushButton* Btn2 = nullptr;
    QPushButton* Btn3 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;

    // Sets caption, message lines, button captions, places and the default button for one box.
    void prepareBox(const std::string& mess, const std::string& Title, const std::string& S123, int DefButon);

    // Resets KorvelMsgModalResult, gives the default button the focus and the mouse pointer.
    void FormActivate(QObject* Sender);
    void Btn1Click(QObject* Sender);
    void Btn2Click(QObject* Sender);
    void Btn3Click(QObject* Sender);

    // Designed sizes [px].
    static constexpr int kClientWidth_px = 599;
    static constexpr int kClientHeight_px = 206;
    static constexpr int kMemoHeight_px = 43;
    static constexpr int kPanelHeight_px = 80;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void alignPanel(); // Panel1 keeps to the bottom edge
};

extern TFormKorvelMsg* FormKorvelMsg;
