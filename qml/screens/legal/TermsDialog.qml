import QtQuick
import HalvoVPN

// The terms of service in a modal dialog (see LegalDocumentDialog).
LegalDocumentDialog {
    title: "Terms of Service"
    loadingText: "Loading Terms of Service..."
    document: "terms"
}
