import QtQuick
import HalvoVPN

// The account screens' dark blue page.
Rectangle {
    gradient: Gradient {
        GradientStop { position: 0; color: AppTheme.withAlpha(AppTheme.brand, 0.8) }
        GradientStop { position: 1; color: AppTheme.withAlpha(AppTheme.backgroundDeep, 0.8) }
    }
}
