#pragma once

#include "VeltraneOrlet/model/LoginItem.hpp"

#include <QWidget>

#include <array>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace VeltraneOrlet {

class AppModel;
class ElidedLabel;

// The Settings window's form: the low-disk alert with its threshold and the login item, and where
// the journal lives (with, where the desktop has such a permission, whether the program may read
// the whole disk).
class SettingsView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 520;

    struct Choice {
        const char* label;
        std::uint64_t threshold;
    };
    // The thresholds "Below" offers, in decimal units.
    static constexpr std::array<Choice, 4> choices = {{
        {"5 GB", 5'000'000'000},
        {"10 GB", 10'000'000'000},
        {"20 GB", 20'000'000'000},
        {"50 GB", 50'000'000'000},
    }};

    // `loginItem` is the system's login item of this program; the form switches it directly.
    SettingsView(AppModel& model, LoginItem loginItem, QWidget* parent = nullptr);

    QCheckBox* alertSwitch() const { return alert_; }
    QComboBox* belowPicker() const { return below_; }
    QCheckBox* loginSwitch() const { return login_; }
    // Present only where the desktop has a Full Disk Access permission to grant.
    QLabel* accessValue() const { return access_; }
    QPushButton* privacyButton() const { return privacy_; }
    ElidedLabel* journalValue() const { return journal_; }

private:
    void showLowDisk();
    void showAccess();
    // Shows whether the system starts the program at login, as it says now.
    void showLoginItem();
    void switchLoginItem(bool on);

    AppModel& model_;
    LoginItem loginItem_;
    QCheckBox* alert_;
    QComboBox* below_;
    QCheckBox* login_;
    QLabel* access_ = nullptr;
    QPushButton* privacy_ = nullptr;
    ElidedLabel* journal_;
};

} // namespace VeltraneOrlet
