#pragma once

#include "app/utils/appviews.h"

#include <QStringList>
#include <vector>

// Records what controllers show and where they navigate; installed for one test.
class RecordingViews : public AppViews {
public:
    RecordingViews() { AppViews::setCurrent(this); }
    ~RecordingViews() override { AppViews::setCurrent(nullptr); }

    void showNotice(const Notice &notice) override { notices.push_back(notice); }
    void replaceRouteStack(const QString &route) override {
        routes.append(route);
        route_ = route;
    }
    QString currentRoute() const override { return route_; }
    void showEmailVerification(const QString &email) override { verifications.append(email); }
    void showCoinsModal(const CoinsPrompt &prompt) override {
        coinsDialogs.append({prompt.currentCoins, prompt.requiredCoins});
        coinsPrompts.append(prompt);
    }
    void showLoginModal(const QString &title, const QString &message) override {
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
    const Notice *find(const QString &title) const {
        for (const Notice &notice : notices)
            if (notice.title == title)
                return &notice;
        return nullptr;
    }

    QList<Notice> notices;
    QList<std::pair<qint64, qint64>> coinsDialogs;
    QList<CoinsPrompt> coinsPrompts;
    QStringList routes;
    QStringList verifications;
    QStringList loginPrompts;
    int upgradePrompts = 0;
    QString route_ = QStringLiteral("/disclosure");
};
