#pragma once

#include <QWidget>

namespace VeltraneOrlet {

class AppModel;
class Card;

// The data volume's card: its used, free and available figures, a usage bar, the space the file
// system reserves for the administrator (when it keeps some) and what sits in the Trash. Follows
// the model's volume figures and Trash size.
class VolumeCard final : public QWidget {
    Q_OBJECT

public:
    explicit VolumeCard(AppModel& model, QWidget* parent = nullptr);

    Card* card() const { return card_; }

private:
    void refresh();

    AppModel& model_;
    Card* card_;
};

} // namespace VeltraneOrlet
