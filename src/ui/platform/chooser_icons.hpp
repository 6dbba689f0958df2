#pragma once

#include <QIcon>
#include <QStyle>

namespace sorvin {

// The icons the folder choosers show, looked up in the icon theme once, at the start, before the
// window shows: the theme may lie in the data folder ($XDG_DATA_HOME/icons), and once the window
// shows the main thread asks no disk. A chooser that looked them up as it first showed would wait
// on that folder's disk. Each is kept drawn at the sizes a chooser draws it, at every screen's
// scale. Main thread only.
struct ChooserIcons {
    // Looks every icon up and draws it; before the window shows.
    static void load(const QStyle& style);
    // The icon kept for a standard pixmap, or the style's own where none was loaded.
    static QIcon of(const QStyle& style, QStyle::StandardPixmap which);
};

} // namespace sorvin
