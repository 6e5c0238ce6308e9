#pragma once

#include "VeltraneOrlet/views/lists/SectionedRowsModel.hpp"

#include "OrletCore/deletion/DeletionReport.hpp"

#include <vector>

namespace VeltraneOrlet {

// A deletion report's entries under their sections: "Moved to Trash" and then "Skipped", each
// only when it has entries, with the entries in report order below. Every text is the record's
// own, to be drawn as plain text.
class ReportEntriesModel final : public SectionedRowsModel {
    Q_OBJECT

public:
    enum class Section { moved, skipped };

    enum Role {
        titleRole = Qt::DisplayRole,   // a section's heading or an entry's title
        detailRole = Qt::UserRole + 1, // a moved entry's note or a skipped entry's reason, or nothing
        sizeRole,                      // a moved entry's measured size, or nothing
        isSectionRole,                 // true on a section's heading row
    };

    explicit ReportEntriesModel(const OrletCore::DeletionReport& report, QObject* parent = nullptr);

    // The sections shown, in order.
    const std::vector<Section>& sections() const { return sections_; }

    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    int topRows() const override { return static_cast<int>(sections_.size()); }
    int rowsUnder(int section) const override;

    std::vector<OrletCore::DeletionReport::Moved> moved_;
    std::vector<OrletCore::DeletionReport::Skipped> skipped_;
    std::vector<Section> sections_;
};

} // namespace VeltraneOrlet
