import QtQuick

// Whether the window holding this item can be seen (shown and not minimised). What animates
// without end runs only then, so a window hidden to the tray or minimised costs nothing.
Item {
    readonly property var window: Window.window
    readonly property bool shown: window !== null && window.visibility !== Window.Hidden
                                  && window.visibility !== Window.Minimized
}
