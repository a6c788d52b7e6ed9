import QtQuick

// The product's logo, drawn sharp at the size it is given; status tells whether it loaded.
Image {
    source: "qrc:/assets/images/icons/app_icon.svg"
    sourceSize: Qt.size(width, height)
    fillMode: Image.PreserveAspectFit
}
