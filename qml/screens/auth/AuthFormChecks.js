.pragma library

// The field checks of the account forms. Each gives the message to show under its field, or
// "" when the text passes. Lengths count the characters of the text as typed, before any
// trimming; there is no upper bound. A user name of white space alone counts as empty.

// Local part: dot-separated runs without blanks, dots, commas, semicolons, colons, at signs,
// double quotes, backslashes or brackets, or a quoted text; domain: a bracketed dotted group of
// four numbers, or labels of ASCII letters, digits and hyphens ending in a label of at least two
// letters.
const emailPattern = /^(([^<>()[\]\\.,;:\s@"]+(\.[^<>()[\]\\.,;:\s@"]+)*)|(".+"))@((\[[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\])|(([a-zA-Z\-0-9]+\.)+[a-zA-Z]{2,}))$/

function isEmail(text) {
    return emailPattern.test(text)
}

function required(text, message) {
    return text.length === 0 ? message : ""
}

// A user name is sent trimmed: one of white space alone would go out empty.
function userName(text, message) {
    return text.trim().length === 0 ? message : ""
}

function email(text) {
    if (text.length === 0)
        return "Please enter your email"
    return isEmail(text) ? "" : "Please enter a valid email"
}

function username(text) {
    const empty = userName(text, "Please enter a username")
    if (empty !== "")
        return empty
    return text.length < 3 ? "Username must be at least 3 characters" : ""
}

function password(text, emptyMessage) {
    if (text.length === 0)
        return emptyMessage
    return text.length < 8 ? "Password must be at least 8 characters" : ""
}

function confirmation(text, password, emptyMessage) {
    if (text.length === 0)
        return emptyMessage
    return text !== password ? "Passwords do not match" : ""
}

function resetCode(text) {
    if (text.length === 0)
        return "Please enter the verification code"
    return /^[0-9]{5}$/.test(text) ? "" : "Please enter a valid 5-digit code"
}
