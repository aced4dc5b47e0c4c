/*
 * Builds the About dialog in code and renews its branded texts when the window gains focus from
 * outside the program. changeEvent decides whether an activation counts and then runs
 * FormActivate, which rereads the branding lines, passes the current texts through applyBranding
 * and puts the results back into the widgets. m_aboutLines is the master copy of the text box, so
 * every change goes there first and showAboutLines redraws from it. The caller should set the
 * lines before activation, because branding replaces lines two and three only where they exist.
 */
#include "shell/forms/UnitAbout.h"

#include "platform/Process.h"
#include "platform/WindowPlacement.h"
#include "shell/About.h"
#include "shell/ShellState.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include <utility>

TForm_About* Form_About = nullptr;

namespace mx::shell
{

LinkField::LinkField(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    connect(this, &QLabel::linkActivated, this,
            [](const QString& link)
            {
                // "mailto: name@host" shows a blank after the scheme; the address itself has none.
                QString target = link;
                // mid(7) skips the seven characters of "mailto:", so "mailto: a@b" becomes
                // "mailto:a@b"; other links pass through as they are.
                if (target.startsWith("mailto:"))
                    target = "mailto:" + target.mid(7).trimmed();
                mx::platform::openDocument(target.toStdString());
            });
}

void LinkField::setLinkText(const std::string& text)
{
    // The raw text is kept apart from the HTML because FormActivate reads it back through linkText
    // as input for applyBranding.
    m_text = text;
    // Escaping keeps a quote in the text from ending the href attribute early and shows "&" or "<"
    // literally.
    const QString shown = QString::fromStdString(text).toHtmlEscaped();
    setText(QString("<a href=\"%1\" style=\"color:blue; text-decoration:underline\">%1</a>").arg(shown));
}

} // namespace mx::shell

TForm_About::TForm_About(QWidget* Owner) : QDialog(Owner)
{
    setObjectName("Form_About");
    setWindowTitle("Info");
    setFixedSize(469, 561);
    mx::platform::setWindowPlacement(*this, mx::platform::WindowPlacement::ScreenCentre);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    AboutRichEdit1 = new QTextEdit(this);
    AboutRichEdit1->setObjectName("AboutRichEdit1");
    AboutRichEdit1->setReadOnly(true);
    AboutRichEdit1->setStyleSheet("background: white");
    AboutRichEdit1->setFixedSize(411, 186);

    ImageAbout = new QLabel(this);
    ImageAbout->setObjectName("ImageAbout");
    ImageAbout->setFixedSize(413, 200);
    ImageAbout->setScaledContents(true);

    auto makeEdit = [this](QLineEdit*& edit, const char* name)
    {
        edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setReadOnly(true);
    };
    makeEdit(FilePathEdit, "FilePathEdit");
    makeEdit(FileNameEdit, "FileNameEdit");
    makeEdit(CreationDateEdit, "CreationDateEdit");

    MailTo103 = new mx::shell::LinkField(this);
    MailTo103->setObjectName("MailTo103");
    MailTo103->setToolTip("Click to send mail");
    MailTo103->setLinkText(mx::shell::kMakerMail);
    GoToWebsite = new mx::shell::LinkField(this);
    GoToWebsite->setObjectName("GoToWebsite");
    GoToWebsite->setToolTip("Click to go to website");
    GoToWebsite->setLinkText(mx::shell::kMakerWeb);

    BitBtn1 = new QPushButton("Close", this);
    BitBtn1->setObjectName("BitBtn1");
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel("Location", this), 0, 0);
    fields->addWidget(FilePathEdit, 0, 1);
    fields->addWidget(new QLabel("File name", this), 1, 0);
    fields->addWidget(FileNameEdit, 1, 1);
    fields->addWidget(new QLabel("Created", this), 2, 0);
    fields->addWidget(CreationDateEdit, 2, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(AboutRichEdit1, 0, Qt::AlignHCenter);
    layout->addWidget(ImageAbout, 0, Qt::AlignHCenter);
    layout->addLayout(fields);
    layout->addWidget(MailTo103);
    layout->addWidget(GoToWebsite);
    layout->addWidget(BitBtn1, 0, Qt::AlignHCenter);

    // Has to follow the creation of AboutRichEdit1, which showAboutLines writes to.
    setAboutLines({});
}

void TForm_About::setAboutLines(const std::vector<std::string>& lines)
{
    m_aboutLines = lines;
    showAboutLines();
}

void TForm_About::showAboutLines()
{
    // The newline goes before each line but the first: "a", "b" gives "a\nb", with no blank line
    // at the end.
    std::string text;
    for (size_t i = 0; i < m_aboutLines.size(); ++i)
        text += (i ? "\n" : "") + m_aboutLines[i];
    AboutRichEdit1->setPlainText(QString::fromStdString(text));
}

std::string TForm_About::GetBranding(const std::string& Tag) const
{
    // The leading :: selects the free function; without it the name would find this one-argument
    // member.
    return ::GetBranding(m_brandingLines, Tag);
}

void TForm_About::FormActivate(QObject* /*Sender*/)
{
    // Placed ahead of the early return, so the memory check also happens when there are no
    // branding lines.
    float privateUsed = 0;
    GetFreeMemoryEx(privateUsed, false);

    // Replaced even by an empty result, so GetBranding always matches the last read. With no lines
    // the window keeps the texts it is showing.
    m_brandingLines = mx::shell::readBrandingLines(BrandingFileName);
    if (m_brandingLines.empty())
        return;
    // Seeded with the texts now shown, so a field applyBranding leaves alone is written back
    // unchanged. Indexes count from zero: line2 is m_aboutLines[1], or empty if there is no such
    // line.
    mx::shell::AboutTexts texts{windowTitle().toStdString(), MailTo103->linkText(), GoToWebsite->linkText(),
                                m_aboutLines.size() > 1 ? m_aboutLines[1] : std::string(),
                                m_aboutLines.size() > 2 ? m_aboutLines[2] : std::string()};
    mx::shell::applyBranding(m_brandingLines, texts);
    setWindowTitle(QString::fromStdString(texts.caption));
    MailTo103->setLinkText(texts.mailLink);
    GoToWebsite->setLinkText(texts.webLink);
    // The size checks keep the list from growing: with a single line, both line2 and line3 are
    // dropped.
    if (m_aboutLines.size() > 1)
        m_aboutLines[1] = texts.line2;
    if (m_aboutLines.size() > 2)
        m_aboutLines[2] = texts.line3;
    showAboutLines();
}

void TForm_About::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    // ActivationChange arrives for gaining and for losing focus, so the two are told apart here.
    // activeWindow() is null when another program took the focus, which leaves the flag false and
    // lets the next return run FormActivate. The exchange below clears the flag as it reads it, so
    // one handover within the program skips one activation only.
    if (!isActiveWindow())
    {
        // Focus went to another window of this program, such as the memory notice.
        m_backFromOwnWindow = QApplication::activeWindow() != nullptr;
        return;
    }
    // Coming back from the memory notice is no new activation: running again would show the
    // notice again, without end.
    if (!std::exchange(m_backFromOwnWindow, false))
        FormActivate(this);
}
