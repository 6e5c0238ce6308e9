#pragma once

#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace VeltraneOrlet {

// The rounded panel that groups a titled block: an optional header (the title in semibold
// secondary text, the trailing view at the right end), then the content, 20 pixels inside a card
// of corner radius 14 with a hairline border.
class Card final : public QWidget {
    Q_OBJECT

public:
    static constexpr int padding = 20, spacing = 14, radius = 14;

    // No title and no trailing view: no header row. The card takes `content` and `trailing`.
    explicit Card(const QString& title = {}, QWidget* trailing = nullptr, QWidget* content = nullptr,
                  QWidget* parent = nullptr);

    // Replaces the content (the old one is deleted).
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }
    // The header's row, present only with a title or a trailing view.
    QWidget* header() const { return header_; }
    QLabel* titleLabel() const { return title_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* layout_;
    QWidget* header_ = nullptr;
    QLabel* title_ = nullptr;
    QWidget* content_ = nullptr;
};

} // namespace VeltraneOrlet
