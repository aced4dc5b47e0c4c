#include "platform/WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace mx::platform
{

namespace
{

constexpr const char* kPlacementProperty = "mxWindowPlacement";
constexpr const char* kShownProperty = "mxWindowShown";

// Dialogs and forms; menus, tool tips and the splash place themselves.
bool isPlacedWindow(const QWidget& widget)
{
    if (!widget.isWindow())
        return false;
    switch (widget.windowType())
    {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Tool:
        return true;
    default:
        return false;
    }
}

QRect availableAreaOf(const QWidget& mainWindow)
{
    QScreen* screen = QGuiApplication::screenAt(mainWindow.frameGeometry().center());
    if (!screen)
        screen = mainWindow.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

bool whollyOnAScreen(const QRect& window)
{
    const auto screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(),
                       [&window](const QScreen* s) { return s->availableGeometry().contains(window); });
}

class WindowKeeper final : public QObject
{
public:
    explicit WindowKeeper(QWidget& mainWindow) : QObject(&mainWindow), m_main(&mainWindow) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !m_main)
            return false;
        auto* window = qobject_cast<QWidget*>(watched);
        if (window && window != m_main && isPlacedWindow(*window))
            place(*window);
        return false;
    }

private:
    void place(QWidget& window) const
    {
        const QRect area = availableAreaOf(*m_main);
        if (area.isEmpty())
            return;
        const bool first = !window.property(kShownProperty).toBool();
        window.setProperty(kShownProperty, true);
        // Shown again: where the user moved it stays, as long as all of it can be seen.
        if (!first && whollyOnAScreen(window.geometry()))
            return;
        std::optional<QPoint> centre;
        if (first && window.property(kPlacementProperty).toInt() == int(WindowPlacement::ScreenCentre))
            centre = area.center();
        // A window its code placed nowhere, and that has no parent to open over (the dialog's own
        // placement then took a screen of its choosing), opens over the main window.
        else if (first && !window.testAttribute(Qt::WA_Moved) && !window.parentWidget())
            centre = m_main->frameGeometry().center();
        const QRect placed =
            placedOnScreen(window.geometry(), area, window.minimumSize(), centre ? &*centre : nullptr);
        if (placed != window.geometry())
            window.setGeometry(placed);
    }

    QPointer<QWidget> m_main;
};

} // namespace

void setWindowPlacement(QWidget& window, WindowPlacement placement)
{
    window.setProperty(kPlacementProperty, int(placement));
}

QRect placedOnScreen(QRect window, const QRect& screen, const QSize& minimumSize, const QPoint* centre)
{
    if (screen.isEmpty())
        return window;
    const int width =
        std::max(std::min(window.width(), screen.width()), std::min(minimumSize.width(), window.width()));
    const int height =
        std::max(std::min(window.height(), screen.height()), std::min(minimumSize.height(), window.height()));
    QPoint topLeft = window.topLeft();
    if (centre)
        topLeft = *centre - QPoint(width / 2, height / 2);
    // Right and bottom edges first, so a window wider than the screen keeps its top left in view.
    topLeft.setX(std::max(std::min(topLeft.x(), screen.right() + 1 - width), screen.left()));
    topLeft.setY(std::max(std::min(topLeft.y(), screen.bottom() + 1 - height), screen.top()));
    return QRect(topLeft, QSize(width, height));
}

void keepWindowsOnScreen(QWidget& mainWindow)
{
    auto* keeper = new WindowKeeper(mainWindow);
    qApp->installEventFilter(keeper);
}

} // namespace mx::platform
