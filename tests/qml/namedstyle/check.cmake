# Fails when a view under qml/screens or qml/widgets writes a colour as a literal ("#RRGGBB",
# a named colour, Qt.rgba/hsla/hsva) instead of a name from AppTheme, or a text size as a
# number (plain pixels, or Responsive.sp(n) / readableSp(n)) instead of one of AppTheme's
# sizes. The one place a view may write either is its own
# `readonly property color|real <name>: <value>` line, for a value only that view uses.
# "transparent" is no colour and stays as it is.
# Run: cmake -DQML_DIR=<repo>/qml -P check.cmake
if(NOT QML_DIR)
    message(FATAL_ERROR "QML_DIR is not set")
endif()

set(literal "\"#[0-9A-Fa-f]+\"|\"(white|black|red|green|blue|yellow|orange|gray|grey|cyan|magenta|purple)\"|Qt\\.(rgba|hsla|hsva)\\(")
set(pixels "(pixelSize|pointSize|fontSize|labelSize|titleSize)[ \t]*:[ \t]*([0-9]|.*Responsive\\.(sp|readableSp)\\()")
set(own_value "^[ \t]*readonly property (color|real) [A-Za-z_][A-Za-z0-9_]*:")

file(GLOB_RECURSE views "${QML_DIR}/screens/*.qml" "${QML_DIR}/widgets/*.qml")
set(found "")
foreach(view IN LISTS views)
    file(READ "${view}" text)
    # Keep the lines whole as list items: a ';' or bracket in the code must not split them.
    string(REPLACE ";" "<semicolon>" text "${text}")
    string(REPLACE "[" "<open>" text "${text}")
    string(REPLACE "]" "<close>" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    set(number 0)
    foreach(line IN LISTS lines)
        math(EXPR number "${number} + 1")
        if((line MATCHES "${literal}" OR line MATCHES "${pixels}") AND NOT line MATCHES "${own_value}")
            file(RELATIVE_PATH where "${QML_DIR}" "${view}")
            string(STRIP "${line}" shown)
            string(REPLACE "<open>" "[" shown "${shown}")
            string(REPLACE "<close>" "]" shown "${shown}")
            string(REPLACE "<semicolon>" ";" shown "${shown}")
            string(APPEND found "  ${where}:${number}: ${shown}\n")
        endif()
    endforeach()
endforeach()

if(found)
    message(FATAL_ERROR "Colours or font sizes written out in views (name them in AppTheme, or as a readonly property of the one view that uses them):\n${found}")
endif()
list(LENGTH views checked)
message(STATUS "No colour or font size written out in ${checked} views")
