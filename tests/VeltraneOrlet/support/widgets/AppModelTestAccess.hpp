#pragma once

#include "VeltraneOrlet/model/AppModel.hpp"

#include <optional>
#include <string>

namespace VeltraneOrlet {

// Model state the widget tests set directly, where the operation that sets it runs elsewhere.
struct AppModelTestAccess {
    static void setDeleting(AppModel& model, bool deleting, std::optional<std::string> title = std::nullopt)
    {
        model.deletingTitle_.set(model, std::move(title));
        model.isDeleting_.set(model, deleting);
    }
};

} // namespace VeltraneOrlet
