#pragma once

#include <QWidget>

#include <functional>

class QPushButton;

namespace VeltraneOrlet {

class ElidedLabel;
class Spinner;

// The banner at the bottom of the main window: a line of text in a floating capsule, with a
// spinner and a stop button when asked.
class ProgressBanner final : public QWidget {
    Q_OBJECT

public:
    explicit ProgressBanner(QWidget* parent = nullptr);

    // `cancel` present: a "Stop After This Item" button that runs it.
    void setContent(const QString& text, bool showsSpinner, std::function<void()> cancel);

    QString text() const;
    Spinner* spinner() const { return spinner_; }
    QPushButton* stopButton() const { return stop_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Spinner* spinner_;
    ElidedLabel* text_;
    QPushButton* stop_;
    std::function<void()> cancel_;
};

} // namespace VeltraneOrlet
