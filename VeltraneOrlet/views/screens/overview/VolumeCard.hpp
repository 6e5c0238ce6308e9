#pragma once

#include <QWidget>

#include <array>

class QBoxLayout;
class QLabel;
class QPushButton;

namespace VeltraneOrlet {

class AppModel;
class Card;
class HeroFigure;
class UsageBar;

// The data volume's card: its used, free and available figures, a usage bar, the space the file
// system reserves for the administrator (when it keeps some) and what sits in the Trash. Follows
// the model's volume figures and Trash size, in place: the figures read again change their texts,
// so "Open Trash" stays the control it was, with the keyboard on it, at its place in the Tab order.
class VolumeCard final : public QWidget {
    Q_OBJECT

public:
    explicit VolumeCard(AppModel& model, QWidget* parent = nullptr);

    Card* card() const { return card_; }

private:
    void makeNumbers(QWidget* body);
    void refresh();

    AppModel& model_;
    Card* card_;
    QLabel* unreadable_ = nullptr;
    QWidget* numbers_ = nullptr;
    std::array<HeroFigure*, 3> heroes_{};
    UsageBar* usage_ = nullptr;
    QWidget* reserved_ = nullptr; // the reserved space's row, shown while the volume keeps some
    QWidget* trash_ = nullptr;
    QPushButton* openTrash_ = nullptr;
};

} // namespace VeltraneOrlet
