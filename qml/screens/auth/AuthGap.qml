import QtQuick

// Vertical room between the rows of a form.
Item {
    width: 1
}
