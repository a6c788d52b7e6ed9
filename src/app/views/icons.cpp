#include "icons.h"

#include "sharedinstance.h"
#include <QQmlEngine>
#include <map>

namespace {
struct Glyph {
    const char *name;
    char32_t fontCodePoint;
};

// Code point → the Material glyph for its meaning.
const std::map<int, Glyph> &table() {
    static const std::map<int, Glyph> glyphs = {
        {61707, {"warning", 0xe002}},             // warning, also the remote-disconnect notice
        {61709, {"info", 0xe88e}},                // information: notice icon, instruction box
        {61775, {"arrow_back", 0xe5c4}},          // back in a title bar
        {61949, {"expand_less", 0xe5ce}},         // "Show Less"
        {62021, {"monetization_on", 0xe263}},     // coin
        {62057, {"workspace_premium", 0xe7af}},   // premium upgrade
        {62108, {"visibility", 0xe8f4}},          // eye: text shown
        {62109, {"visibility_off", 0xe8f5}},      // eye: text hidden
        {62266, {"network_check", 0xe640}},       // network information card
        {62282, {"pin", 0xf045}},                 // verification code field
        {62327, {"lock_reset", 0xeade}},          // reset password
        {62382, {"lock", 0xe897}},                // password field
        {62388, {"mail", 0xe158}},                // e-mail
        {62445, {"expand_more", 0xe5cf}},         // "More"
        {62551, {"play_circle_filled", 0xe038}},  // watch an ad
        {62605, {"login", 0xea77}},               // sign-in prompt
        {62655, {"verified_user", 0xe8e8}},       // verify and reset
        {62820, {"person", 0xe7fd}},              // user name field
        {62870, {"location_on", 0xe0c8}},         // location
        {62878, {"close", 0xe5cd}},               // close
        {58922, {"system_update", 0xe62a}},       // the update wall's button
        {58837, {"refresh", 0xe5d5}},             // refresh: the support screen's "Retry"
        {59500, {"check_circle", 0xe86c}},        // done: the "Profile Updated" notice
    };
    return glyphs;
}
} // namespace

Icons *Icons::instance() { return sharedInstance<Icons>(); }

Icons *Icons::create(QQmlEngine *, QJSEngine *) { return instance(); }

QString Icons::glyph(int codePoint) {
    const auto it = table().find(codePoint);
    if (it == table().end())
        return {};
    const char32_t glyph = it->second.fontCodePoint;
    return QString::fromUcs4(&glyph, 1);
}

QString Icons::nameOf(int codePoint) {
    const auto it = table().find(codePoint);
    return it == table().end() ? QString() : QString::fromLatin1(it->second.name);
}
