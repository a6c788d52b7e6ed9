import QtQuick
import HalvoVPN

// A field of the forgot-password dialog: the account forms' field with the dialog's larger
// text, label, icon and inner room.
AuthTextField {
    fontSize: AppTheme.subtitleSize
    labelSize: AppTheme.bodySize
    iconSize: Responsive.textScaled(Responsive.mediumIcon())
    fieldHPadding: Responsive.textScaled(Responsive.wp(4))
    fieldVPadding: Responsive.isMobile ? Responsive.hp(3) : Responsive.hp(3.5)
}
