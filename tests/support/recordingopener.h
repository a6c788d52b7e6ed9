#pragma once

#include "app/utils/linkopening.h"

#include <QList>
#include <QUrl>

// Stands in for the system's URL opener while it lives: records what it is handed and
// answers `answer`.
class RecordingOpener {
public:
    RecordingOpener() {
        LinkOpening::setOpener([this](const QUrl &url) {
            opened.append(url);
            return answer;
        });
    }
    ~RecordingOpener() { LinkOpening::setOpener({}); }
    RecordingOpener(const RecordingOpener &) = delete;
    RecordingOpener &operator=(const RecordingOpener &) = delete;

    QList<QUrl> opened;
    bool answer = true;
};
