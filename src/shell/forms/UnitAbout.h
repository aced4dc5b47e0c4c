#pragma once
// The About window: version, graphics system, data folder, administrator rights and the maker's
// links; a branding file beside the executable can replace its caption, links and two text lines.

#include <QDialog>
#include <QLabel>

#include <string>
#include <vector>

class QLineEdit;
class QPushButton;
class QTextEdit;

namespace mx::shell
{

// A read-only link field: shows its text as a blue underlined link and opens it with the
// desktop's handler when clicked.
class LinkField : public QLabel
{
public:
    explicit LinkField(QWidget* parent = nullptr);
    void setLinkText(const std::string& text);
    const std::string& linkText() const { return m_text; }

private:
    std::string m_text;
};

} // namespace mx::shell

class TForm_About : public QDialog
{
public:
    explicit TForm_About(QWidget* Owner = nullptr);

    // Runs on every activation: the memory check, then the branding file's texts.
    void FormActivate(QObject* Sender);

    // The value of key Tag in the branding lines FormActivate read last; empty without one.
    std::string GetBranding(const std::string& Tag) const;

    // The text lines shown in AboutRichEdit1 (line 2 is the maker's notice, line 3 the OpenGL
    // version line); About1Click fills them, branding may replace lines 2 and 3.
    void setAboutLines(const std::vector<std::string>& lines);
    const std::vector<std::string>& aboutLines() const { return m_aboutLines; }

    QTextEdit* AboutRichEdit1 = nullptr;
    QLabel* ImageAbout = nullptr;
    QLineEdit* FilePathEdit = nullptr;
    QLineEdit* FileNameEdit = nullptr;
    QLineEdit* CreationDateEdit = nullptr;
    QPushButton* BitBtn1 = nullptr;
    mx::shell::LinkField* MailTo103 = nullptr;
    mx::shell::LinkField* GoToWebsite = nullptr;

protected:
    void changeEvent(QEvent* event) override;

private:
    void showAboutLines();

    std::vector<std::string> m_aboutLines;
    std::vector<std::string> m_brandingLines;
    bool m_backFromOwnWindow = false; // the last deactivation handed focus to another window of ours
};

extern TForm_About* Form_About;
