.pragma library

// The icon of each kind of device (as the device list names it). The card's heading shows
// the phone's, so a phone row and the heading share one icon.
var phone = "smartphone"

function forKind(kind) {
    switch (kind) {
    case "phone": return phone
    case "windows": return "desktop_windows"
    case "macos": return "laptop_mac"
    default: return "devices_other"
    }
}
