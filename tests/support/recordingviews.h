/*
 * A fake AppViews that makes itself the current views while it lives and keeps, in public fields,
 * every notice, route, dialog and modal the controllers ask for, so a test can check them
 * afterwards. Calls that carry nothing worth keeping only bump a counter.
 */
#pragma once

#include "app/core/appviews.h"

#include <QStringList>
#include <vector>

// Records what controllers show and where they navigate; installed for one test.
class RecordingViews : public AppViews {
public:
    RecordingViews() { AppViews::setCurrent(this); }
    // Clears the current views to null rather than putting back any earlier views, so a nested
    // instance would leave none installed once it ends.
    ~RecordingViews() override { AppViews::setCurrent(nullptr); }

    void showNotice(const Notice &notice) override { notices.push_back(notice); }
    // Both navigation calls set route_, so currentRoute answers the last route of either kind,
    // while routes and pushed keep the two kinds apart.
    void replaceRouteStack(const QString &route) override {
        routes.append(route);
        route_ = route;
    }
    void pushRoute(const QString &route) override {
        pushed.append(route);
        route_ = route;
    }
    QString currentRoute() const override { return route_; }
    void goBack() override { ++backSteps; }
    void closeNotice() override { ++noticesClosed; }
    // Ids are the count of dialogs opened so far, starting at 1: the third dialog opened gets 3.
    int openDialog(const QString &view, const QVariantMap &properties, DialogOptions options) override {
        dialogs.append({view, properties, options});
        return int(dialogs.size());
    }
    void closeDialog(int id, const QVariant &result) override { closedDialogs.append({id, result}); }
    // Compares counts, not ids: three opened and one closed still counts as open.
    bool isDialogOpen() const override { return dialogs.size() > closedDialogs.size(); }
    void closeOpenDialogs() override {
        ++allDialogsClosed;
        // Fills closedDialogs up to the count of dialogs, with ids that follow the closed count:
        // with 3 opened and 1 closed, it appends ids 2 and 3 with empty results.
        while (isDialogOpen())
            closedDialogs.append({int(closedDialogs.size()) + 1, QVariant()});
    }
    void showEmailVerification(const QString &email) override { verifications.append(email); }
    void showCoinsModal(const CoinsPrompt &prompt) override {
        coinsDialogs.append({prompt.currentCoins, prompt.requiredCoins});
        coinsPrompts.append(prompt);
    }
    void showLoginModal(const QString &title, const QString &message) override {
        // Only the title reaches loginPrompts; the message is dropped.
        Q_UNUSED(message);
        loginPrompts.append(title);
    }
    void showUpgradeModal() override { ++upgradePrompts; }

    QStringList titles() const {
        QStringList list;
        for (const Notice &notice : notices)
            list.append(notice.title);
        return list;
    }
    QString textOf(const QString &title) const {
        const Notice *notice = find(title);
        return notice ? notice->text : QString();
    }
    // The first notice with that title, as a pointer into notices that holds only until the list
    // changes; null when none matches.
    const Notice *find(const QString &title) const {
        for (const Notice &notice : notices)
            if (notice.title == title)
                return &notice;
        return nullptr;
    }

    QList<Notice> notices;
    QList<std::pair<qint64, qint64>> coinsDialogs;
    QList<CoinsPrompt> coinsPrompts;
    struct Dialog {
        QString view;
        QVariantMap properties;
        DialogOptions options;
    };

    QStringList routes;
    QStringList pushed;
    QStringList verifications;
    QStringList loginPrompts;
    int upgradePrompts = 0;
    QList<Dialog> dialogs;
    QList<std::pair<int, QVariant>> closedDialogs;
    int backSteps = 0;
    int noticesClosed = 0;
    int allDialogsClosed = 0;
    // The route reported before any test navigates.
    QString route_ = QStringLiteral("/disclosure");
};
