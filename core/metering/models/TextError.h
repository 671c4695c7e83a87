#pragma once
// A plain text used as an error value: its description is the text itself, and it has
// no failure reason, recovery suggestion or help anchor.
#include <QString>

#include <optional>

class TextError {
public:
    explicit TextError(QString text) : text_(std::move(text)) {}
    QString localizedDescription() const { return text_; }
    std::optional<QString> failureReason() const { return std::nullopt; }
    std::optional<QString> recoverySuggestion() const { return std::nullopt; }
    std::optional<QString> helpAnchor() const { return std::nullopt; }

private:
    QString text_;
};
