#pragma once
// The program's own message box with four captioned buttons (KorvelMessageBox4).

#include <QDialog>

#include <string>

class QPlainTextEdit;
class QPushButton;

class TFormKorvelMsg4 : public QDialog
{
public:
    explicit TFormKorvelMsg4(QWidget* Owner = nullptr);
    ~TFormKorvelMsg4() override;

    QPushButton* Btn1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* Btn2 = nullptr;
    QPushButton* Btn3 = nullptr;
    QPushButton* Btn4 = nullptr;

    // Sets caption, message lines, button captions, places and the default button for one box.
    void prepareBox(const std::string& mess, const std::string& Title, const std::string& S1234,
                    int DefButon);

    void FormActivate(QObject* Sender);
    void Btn1Click(QObject* Sender);
    void Btn2Click(QObject* Sender);
    void Btn3Click(QObject* Sender);
    void Btn4Click(QObject* Sender);

    static constexpr int kClientWidth_px = 627;
    static constexpr int kClientHeight_px = 134;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

extern TFormKorvelMsg4* FormKorvelMsg4;
