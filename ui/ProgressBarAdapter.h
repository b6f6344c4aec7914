#pragma once

#include "archive/Progress.h"

#include <QPointer>
#include <QProgressBar>

// Lets the archive layer move a status-bar progress bar.
class TProgressBarAdapter : public TProgressIndicator {
public:
    explicit TProgressBarAdapter(QProgressBar* bar) : bar_(bar) {}

    void SetMax(std::int32_t value) override;
    void SetPosition(std::int32_t value) override;
    std::int32_t Max() const override;

private:
    QPointer<QProgressBar> bar_;
};
