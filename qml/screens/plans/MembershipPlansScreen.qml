import QtQuick
import HalvoVPN

PlaceholderScreen {
    title: "MembershipPlansScreen"
}
