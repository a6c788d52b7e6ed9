/*
 * Holds copies of a prompt's two callbacks and runs each on request, skipping one that is empty.
 */
#include "coinspromptactions.h"

#include "appviews.h"

CoinsPromptActions::CoinsPromptActions(const CoinsPrompt &prompt)
    : _onWatchAd(prompt.onWatchAd), _onUpgrade(prompt.onUpgrade) {}

void CoinsPromptActions::watchAd() {
    if (_onWatchAd)
        _onWatchAd();
}

void CoinsPromptActions::upgrade() {
    if (_onUpgrade)
        _onUpgrade();
}
