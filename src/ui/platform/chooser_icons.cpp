/*
 * Draws the chooser's standard icons ahead of time into a table shared by the whole process, and
 * hands them out later. load asks the style for each listed pixmap and keeps a copy rendered at
 * every listed size and scale. of returns the kept copy, or the style's own icon for a pixmap that
 * was never loaded. load must run before of for the drawn copies to be used.
 */
#include "ui/platform/chooser_icons.hpp"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <map>
#include <set>

namespace sorvin {

namespace {

constexpr QStyle::StandardPixmap kShown[] = {QStyle::SP_DirIcon,      QStyle::SP_FileIcon,    QStyle::SP_FileDialogToParent,
                                             QStyle::SP_DirHomeIcon,  QStyle::SP_ComputerIcon, QStyle::SP_DriveHDIcon,
                                             QStyle::SP_DriveNetIcon};
// The sizes lists, buttons and tool buttons draw icons at, in points.
constexpr int kSizes[] = {16, 22, 24, 32, 48};

std::map<QStyle::StandardPixmap, QIcon>& kept() {
    static std::map<QStyle::StandardPixmap, QIcon> icons;
    return icons;
}

} // namespace

void ChooserIcons::load(const QStyle& style) {
    // Scales 1 and 2 are always drawn, and the set drops repeats: screens at 1.0 and 1.5 give the
    // three scales 1, 1.5 and 2.
    std::set<qreal> scales{1.0, 2.0};
    for (const QScreen* screen : QGuiApplication::screens()) scales.insert(screen->devicePixelRatio());
    for (const QStyle::StandardPixmap which : kShown) {
        const QIcon themed = style.standardIcon(which);
        QIcon drawn;
        for (const int size : kSizes)
            for (const qreal scale : scales)
                if (const QPixmap pixmap = themed.pixmap(QSize(size, size), scale); !pixmap.isNull())
                    drawn.addPixmap(pixmap);
        // An icon of which no pixmap drew is not kept, so of asks the style for it instead.
        if (!drawn.isNull()) kept()[which] = drawn;
    }
}

QIcon ChooserIcons::of(const QStyle& style, QStyle::StandardPixmap which) {
    const auto found = kept().find(which);
    return found != kept().end() ? found->second : style.standardIcon(which);
}

} // namespace sorvin
