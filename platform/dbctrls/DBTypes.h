#pragma once
// The sets of the data-aware controls, as form definitions name them.
#include <QObject>

namespace dbctrls {
Q_NAMESPACE

// The navigator's buttons; a set of them says which show.
enum TNavigateBtn { nbFirst = 0x1, nbPrior = 0x2, nbNext = 0x4, nbLast = 0x8, nbPost = 0x10 };
Q_DECLARE_FLAGS(TButtonSet, TNavigateBtn)
Q_FLAG_NS(TButtonSet)

// What a grid shows and allows.
enum TDBGridOption {
    dgEditing = 0x1,       // in-place editor on the current cell
    dgTitles = 0x2,        // the title row
    dgIndicator = 0x4,     // the row indicator column
    dgColumnResize = 0x8,  // columns resized and moved by their headings
    dgColLines = 0x10,
    dgRowLines = 0x20,
    dgTabs = 0x40,         // Tab moves between cells
    dgConfirmDelete = 0x80,
    dgCancelOnExit = 0x100,
};
Q_DECLARE_FLAGS(TDBGridOptions, TDBGridOption)
Q_FLAG_NS(TDBGridOptions)

}  // namespace dbctrls

Q_DECLARE_OPERATORS_FOR_FLAGS(dbctrls::TButtonSet)
Q_DECLARE_OPERATORS_FOR_FLAGS(dbctrls::TDBGridOptions)
