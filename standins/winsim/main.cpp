// winsim answers as net, netsh, route, reg, powershell and taskkill do, for the exact
// command lines the client runs, over the simulated machine of machine.h.
// Unknown command lines fail loudly with exit code 1.
#include "commands.h"
#include "machine.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QTextStream>
#include <cstdio>

namespace {
// A function-local static exists before any HandlerRegistration in another file adds to it.
// Handlers are tried in registration order, which the language leaves unspecified across files.
std::vector<std::pair<QString, Handler>> &registry() {
    static std::vector<std::pair<QString, Handler>> all;
    return all;
}
} // namespace

// The name is a label only; dispatch never consults it.
HandlerRegistration::HandlerRegistration(const char *name, Handler handler) {
    registry().emplace_back(QString::fromLatin1(name), std::move(handler));
}

const std::vector<std::pair<QString, Handler>> &handlers() { return registry(); }

// This is the text that holds match against, with a script's blanks normalised.
QString Invocation::line() const {
    if (!script.isEmpty())
        return tool + QLatin1Char(' ') + normalisedScript(script);
    return tool + QLatin1Char(' ') + args.join(QLatin1Char(' '));
}

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    Invocation call;
    // The tool comes from the program's own file name, lowercased and without ".exe", so
    // "NETSH.EXE" runs as "netsh".
    call.tool = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName().toLower();
    if (call.tool.endsWith(QStringLiteral(".exe")))
        call.tool.chop(4);
    for (int i = 1; i < argc; ++i)
        call.args << QString::fromLocal8Bit(argv[i]);
    if (isPowerShell(call)) {
        // The client passes every script encoded; a script typed by hand may come as text.
        const int encoded = call.args.indexOf(QStringLiteral("-EncodedCommand"));
        const int plain = call.args.indexOf(QStringLiteral("-Command"));
        if (encoded >= 0 && encoded + 1 < call.args.size()) {
            const auto script = decodeEncodedCommand(call.args[encoded + 1]);
            // An invalid encoding exits with 1 before anything is logged or changed.
            if (!script) {
                std::fputs("Cannot process the command because the value of -EncodedCommand is not valid.\n", stderr);
                return 1;
            }
            call.script = *script;
        } else if (plain >= 0 && plain + 1 < call.args.size()) {
            call.script = call.args.mid(plain + 1).join(QLatin1Char(' '));
        }
    }

    // The wait happens outside the state lock, so other commands still run while this one is held.
    waitWhileHeld(call);
    std::optional<Reply> reply;
    // The log entry is written even for an unknown command line. The first handler that returns a
    // reply wins.
    Machine::update([&](QJsonObject &state) {
        QJsonArray log = state.value("log").toArray();
        QJsonObject entry{{"tool", call.tool}, {"args", QJsonArray::fromStringList(call.args)}};
        if (!call.script.isEmpty())
            entry.insert("script", call.script);
        log.append(entry);
        state.insert("log", log);
        for (const auto &[name, handler] : handlers()) {
            reply = handler(state, call);
            if (reply)
                break;
        }
    });
    if (!reply) {
        // The arguments are joined with " | " so their boundaries stay visible.
        std::fprintf(stderr, "winsim: unknown command line: %s %s\n", qPrintable(call.tool),
                     qPrintable(call.args.join(QLatin1String(" | "))));
        return 1;
    }
    // Output is written first, then the error text, and the reply's exit code becomes the
    // process's.
    std::fputs(reply->out.toUtf8().constData(), stdout);
    std::fputs(reply->err.toUtf8().constData(), stderr);
    return reply->exitCode;
}
