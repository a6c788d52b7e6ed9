#pragma once

#include <QObject>
#include <functional>

struct CoinsPrompt;

// The two callbacks of a coins prompt as the dialog's view reaches them. The view owns it
// (it goes with the dialog).
class CoinsPromptActions : public QObject {
    Q_OBJECT

public:
    explicit CoinsPromptActions(const CoinsPrompt &prompt);

    Q_INVOKABLE void watchAd();
    Q_INVOKABLE void upgrade();

private:
    std::function<void()> _onWatchAd;
    std::function<void()> _onUpgrade;
};
