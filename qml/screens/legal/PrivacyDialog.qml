import QtQuick
import HalvoVPN

// The privacy policy in a modal dialog (see LegalDocumentDialog).
LegalDocumentDialog {
    title: "Privacy Policy"
    loadingText: "Loading Privacy Policy..."
    document: "privacy"
}
