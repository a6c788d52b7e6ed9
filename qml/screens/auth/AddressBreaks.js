.pragma library

// An e-mail address as shown in a line too narrow for it: it may break after its at sign and
// its dots (a zero-width space marks each place), never inside a name.
function breakable(address) {
    return (address || "").replace(/([@.])/g, "$1\u200B")
}
