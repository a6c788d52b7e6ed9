/*
 * Builds the damaged, huge and hostile replies that the control server installs as switches,
 * chosen by shape name. The legal shapes wrap HTML in a legal-documents answer whose terms and
 * privacy are the same document. The profile, devices and plans shapes imitate those endpoints'
 * answers with missing, wrongly typed or oversized content. html-502 answers with an error page
 * instead of JSON.
 */
#include "badanswers.h"

#include "hostilelegalhtml.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

// Both legal documents with the same HTML.
StandinReply legal(const QString &html) {
    const QJsonObject document{{"plain_content", "Plain text"}, {"content", html}, {"version", "9.9"}};
    return StandinReply::json(200, QJsonObject{{"success", true}, {"documents", QJsonObject{{"terms", document}, {"privacy", document}}}});
}

// A shape of the hostile documents, at the size that once froze the dialogs.
StandinReply legalShape(const char *name, qsizetype size) {
    // Builds every hostile shape at the given size and keeps the one whose name matches; a name
    // that matches none gives documents with empty HTML.
    for (const auto &[shapeName, html] : HostileLegalHtml::shapes(size))
        if (shapeName == QLatin1String(name))
            return legal(html);
    return legal(QString());
}

// Each field derives from i: i = 3 gives id 5003, device-3, Phone 3 and 63 seconds.
QJsonObject connection(int i) {
    return QJsonObject{{"id", 5000 + i}, {"device_id", QStringLiteral("device-%1").arg(i)},
                       {"device_name", QStringLiteral("Phone %1").arg(i)}, {"platform", "android"},
                       {"server_id", 1}, {"server_name", "Frankfurt"}, {"duration_seconds", 60 + i}};
}

// The price cycles every 100 plans: i = 250 gives plan_250 priced 50.99, and sort_order follows i.
QJsonObject plan(int i) {
    return QJsonObject{{"id", QStringLiteral("plan_%1").arg(i)}, {"name", QStringLiteral("Plan %1").arg(i)},
                       {"duration", "1 Month"}, {"price", QStringLiteral("%1.99").arg(i % 100)}, {"sort_order", i}};
}

} // namespace

namespace BadAnswers {

std::optional<StandinReply> make(const QString &shape, int count) {
    // 600 Ki is 614400 characters, above the 512 Ki that legal-largest uses.
    const qsizetype large = 600 * 1024;
    // The largest documents a reader accepts (512 Ki characters each), of a shape that needs
    // break opportunities all through.
    if (shape == QLatin1String("legal-largest"))
        return legalShape("a word split by inline tags", 512 * 1024);
    if (shape == QLatin1String("legal-unclosed-tags"))
        return legalShape("unclosed tags", large);
    if (shape == QLatin1String("legal-unclosed-quote"))
        return legalShape("unclosed quote", large);
    if (shape == QLatin1String("legal-deep-divs"))
        return legal(QStringLiteral("<div>").repeated(20000) + "deep" + QStringLiteral("</div>").repeated(20000));
    if (shape == QLatin1String("legal-deep-lists"))
        return legal(QStringLiteral("<ul><li>").repeated(5000) + "deep" + QStringLiteral("</li></ul>").repeated(5000));
    if (shape == QLatin1String("legal-deep-tables"))
        return legal(QStringLiteral("<table><tr><td>").repeated(1000) + "deep" + QStringLiteral("</td></tr></table>").repeated(1000));
    // The unit is 44 characters and the count is 5 MiB / 45 = 116508, so the HTML runs to about
    // 5.1 M characters of short paragraphs.
    if (shape == QLatin1String("legal-huge"))
        return legal(QStringLiteral("<p>Section text of a very long document.</p>").repeated(5 * 1024 * 1024 / 45));
    // The 22-character unit is repeated 5 MiB / 22 = 238312 times, about 5 Mi characters inside a
    // single paragraph.
    if (shape == QLatin1String("legal-huge-paragraph"))
        return legal(QStringLiteral("<p>") + QStringLiteral("one endless paragraph ").repeated(5 * 1024 * 1024 / 22) + "</p>");

    if (shape == QLatin1String("profile-empty"))
        return StandinReply::json(200, QJsonObject{});
    // The body is the JSON literal null rather than an object.
    if (shape == QLatin1String("profile-null"))
        return StandinReply{200, "null", "application/json"};
    // Ids come in an array, the name as a number, the email as a boolean, the status as an object
    // and the coins as text.
    if (shape == QLatin1String("profile-wrong-types"))
        return StandinReply::json(200, QJsonObject{{"user_id", QJsonArray{101}}, {"user_name", 7}, {"user_email", false},
                                                   {"membership_status", QJsonObject{}}, {"rewarded_coins", "many"}});
    if (shape == QLatin1String("profile-huge")) {
        QJsonArray filler;
        for (int i = 0; i < 200000; ++i)
            filler.append(QStringLiteral("filler %1").arg(i));
        return StandinReply::json(200, QJsonObject{{"filler", filler}, {"membership_status", "inactive"}});
    }

    if (shape == QLatin1String("devices-many")) {
        QJsonArray list;
        // A count of zero or less falls back to 50000 entries; the plans shape below does the
        // same.
        for (int i = 0, n = count > 0 ? count : 50000; i < n; ++i)
            list.append(connection(i));
        return StandinReply::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{{"connections", list}}}});
    }
    if (shape == QLatin1String("plans-many")) {
        QJsonArray list;
        for (int i = 0, n = count > 0 ? count : 50000; i < n; ++i)
            list.append(plan(i));
        return StandinReply::json(200, QJsonObject{{"success", true}, {"data", list}});
    }
    // The first plan has no id and the second no name; the third has an empty id and name and no
    // price.
    if (shape == QLatin1String("plans-none-valid"))
        return StandinReply::json(200, QJsonObject{{"success", true},
                                                   {"data", QJsonArray{QJsonObject{{"name", "No id"}, {"price", "1"}},
                                                                       QJsonObject{{"id", "1_month"}, {"price", "2"}},
                                                                       QJsonObject{{"id", ""}, {"name", ""}}}}});
    // The body is not JSON, and the content type says HTML.
    if (shape == QLatin1String("html-502"))
        return StandinReply{502,
                            "<html><head><title>502 Bad Gateway</title></head><body><center><h1>502 Bad Gateway</h1>"
                            "</center><hr><center>nginx</center></body></html>",
                            "text/html"};
    // An unknown shape gives nullopt, which the control call turns into a 400.
    return std::nullopt;
}

} // namespace BadAnswers
