#pragma once

#include <QCoreApplication>
#include <QRect>
#include <QScreen>

QT_BEGIN_NAMESPACE
// How a platform plugin tells Qt that a screen's area changed (Qt's window-system interface, whose
// header Qt does not install for programs).
class QWindowSystemInterface {
public:
    static void handleScreenGeometryChange(QScreen* screen, const QRect& newGeometry, const QRect& newAvailableGeometry);
};
QT_END_NAMESPACE

namespace sorvin::test {

// A desktop's panel along the top of a screen while the object lives: the screen's free area is
// that much lower than the screen, as a window system says of a panel or a dock. The offscreen
// platform reserves none of its own. The screen's scale must be 1 (its points are its pixels).
class ScreenPanel {
public:
    ScreenPanel(QScreen& screen, int height) : screen_(screen) { tell(screen.geometry().adjusted(0, height, 0, 0)); }
    ~ScreenPanel() { tell(screen_.geometry()); }
    ScreenPanel(const ScreenPanel&) = delete;
    ScreenPanel& operator=(const ScreenPanel&) = delete;

private:
    void tell(const QRect& free) {
        QWindowSystemInterface::handleScreenGeometryChange(&screen_, screen_.geometry(), free);
        QCoreApplication::processEvents();
    }

    QScreen& screen_;
};

} // namespace sorvin::test
